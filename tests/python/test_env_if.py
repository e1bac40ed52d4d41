import itertools

import pytest

from zentrivox import Env, PyExp, Term

from conftest import assert_ends_the_process, is_integer_kind

# Branch values of every kind Python can pass: how to make each, the value
# the branch then has and whether it is an integer. True becomes the integer
# 1 (an int form takes it), None the bool false (only the bool forms take
# it), an int beyond 64 bits the nearest double (a float form takes it).
BRANCHES = {
    "term": (lambda env: env.convert(7), 7, True),
    "int": (lambda env: -3, -3, True),
    "float": (lambda env: 2.5, 2.5, False),
    "True": (lambda env: True, 1, True),
    "None": (lambda env: None, 0, None),
    "big": (lambda env: 2**70, float(2**70), False),
}


@pytest.mark.parametrize("then, otherwise", list(itertools.product(BRANCHES, repeat=2)))
@pytest.mark.parametrize("stochastic", [False, True], ids=["plain", "stochastic"])
def test_every_branch_kind_follows_the_condition(then, otherwise, stochastic):
    env = Env(stochastic)
    for truth, chosen in ((1, then), (0, otherwise)):
        make, value, integer = BRANCHES[chosen]
        result = env.if_(env.convert(truth), BRANCHES[then][0](env), BRANCHES[otherwise][0](env))
        assert result.get_value() == value
        if integer is not None:
            assert is_integer_kind(result) == integer
    env.end()


def test_keywords_name_every_form(env):
    c = env.convert(0)
    assert env.if_(condition=c, then=1, otherwise=env.convert(2.5)).get_value() == 2.5
    assert env.if_(otherwise=None, then=1.5, condition=c).get_value() == 0


@pytest.mark.parametrize("condition, chosen", [
    (5e-9, "otherwise"), (2e-8, "then"), (-2e-8, "then"), (-3, "then"), (0, "otherwise"), (True, "then"),
    (False, "otherwise"),
])
def test_truth_of_the_condition(env, condition, chosen):
    assert env.if_(env.convert(condition), 1, 2).get_value() == (1 if chosen == "then" else 2)


def test_undefined_branch_only_while_chosen(env):
    undefined = env.convert(1) / env.convert(0)
    assert not undefined.status_ok()
    assert not env.if_(env.convert(1), undefined, 2).status_ok()
    assert env.if_(env.convert(0), undefined, 2).status_ok()


def reference(x):
    return 2 * x if x >= 5 else x - 1


# The forms a Python call can select with terms in the branches, over one
# ordinal variable x: each with its value as a function of x.
MOVING_FORMS = [
    (lambda env, x: env.if_(x >= 5, x * 2, x - 1), reference),
    (lambda env, x: env.if_(x >= 5, x * 2, -1), lambda x: 2 * x if x >= 5 else -1),
    (lambda env, x: env.if_(x >= 5, x * 2, 0.5), lambda x: 2 * x if x >= 5 else 0.5),
    (lambda env, x: env.if_(x >= 5, x * 2, None), lambda x: 2 * x if x >= 5 else 0),
    (lambda env, x: env.if_(x >= 5, 4, x - 1), lambda x: 4 if x >= 5 else x - 1),
    (lambda env, x: env.if_(x >= 5, 4.5, x - 1), lambda x: 4.5 if x >= 5 else x - 1),
    (lambda env, x: env.if_(x >= 5, None, x - 1), lambda x: 0 if x >= 5 else x - 1),
    (lambda env, x: env.if_(x - 5, x, 10), lambda x: x if x != 5 else 10),
    (lambda env, x: env.if_(x >= 5, env.if_(x >= 8, 100, x), x - 1), lambda x: (100 if x >= 8 else x) if x >= 5 else x - 1),
]


def test_forms_follow_condition_and_branches_while_a_solve_moves(env):
    x = env.ordinal(0, 10)
    terms = [(make(env, x), value) for make, value in MOVING_FORMS]
    for target in (7, 2, 5, 4, 10, 0, 9):
        assert env.minimize(env.abs(x - target), 1.0, 0) == 0
        for term, value in terms:
            assert term.get_value() == value(target)
    integer = env.if_(x >= 5, x * 2, x * 0.5)
    assert is_integer_kind(integer)
    assert env.minimize(env.abs(x - 3), 1.0, 0) == 0
    assert not is_integer_kind(integer)


def test_search_through_the_branches(env):
    # Only x = 7 reaches 14: the otherwise branch would need x = 6, where the
    # condition already chooses then.
    x = env.ordinal(0, 10)
    assert env.minimize(env.abs(env.if_(x >= 5, x * 2, 20 - x) - 14), 1.0, 0) == 0
    assert x.get_value() == 7


def test_integers_stay_integers(env):
    big = 2**62 + 1
    term = env.if_(env.convert(1), big, 0.5)
    assert is_integer_kind(term)
    assert (term - 2**62).get_value() == 1


@pytest.mark.parametrize("call", [
    lambda env, c: env.if_(c, Term(), 1),
    lambda env, c: env.if_(c, 1, Term()),
    lambda env, c: env.if_(Term(), 1, 2),
    lambda env, c: env.if_(c, Term(), Term()),
])
def test_empty_terms_give_the_empty_term(env, call):
    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        call(env, env.convert(1)).get_value()


def test_ended_environment_gives_the_empty_term(env):
    c = env.convert(1)
    env.end()
    for result in (env.if_(c, 1, 2), env.if_(c, c, c)):
        with pytest.raises(PyExp, match="^Term is empty!\n$"):
            result.get_value()


@pytest.mark.parametrize("call", [
    lambda env, c: env.if_(1, 2, 3),
    lambda env, c: env.if_(None, 2, 3),
    lambda env, c: env.if_(c, "a", 1),
    lambda env, c: env.if_(c, 1, [1]),
    lambda env, c: env.if_(c, 1),
    lambda env, c: env.if_(c, 1, 2, 3),
    lambda env, c: env.if_(c, then=1, other=2),
    lambda env, c: env.if_(c, 1j, 2),
])
def test_arguments_no_form_takes(env, call):
    with pytest.raises(TypeError):
        call(env, env.convert(1))


# The 36 forms in registration order, as the type error lists them: int64
# and int32 both read int, float64 and float32 both read float.
ONE_NUMBER = ["int", "int", "float", "float", "bool"]
TWO_NUMBERS = ["int", "float", "int", "float", "bool"]
FORMS = ([("Term", "Term")] + [("Term", s) for s in ONE_NUMBER] + [(s, "Term") for s in ONE_NUMBER]
         + [(a, b) for a in TWO_NUMBERS for b in TWO_NUMBERS])


def test_the_36_forms_in_registration_order(env):
    with pytest.raises(TypeError) as info:
        env.if_("no", "form", "takes")
    listed = [line.strip() for line in str(info.value).splitlines() if line.strip()[:1].isdigit()]
    name = {"Term": "zentrivox.Term", "int": "int", "float": "float", "bool": "bool"}
    assert listed == [
        f"{n}. (self: zentrivox.Env, condition: zentrivox.Term, then: {name[a]}, otherwise: {name[b]}) "
        "-> zentrivox.Term" for n, (a, b) in enumerate(FORMS, 1)]


def test_term_of_another_environment_ends_the_process():
    assert_ends_the_process("env.if_(foreign, 2, 3.5)",
                            "if_ operator on terms that do not share the same environment!\n")