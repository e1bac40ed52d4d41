import pytest

from zentrivox import Constraint, Env, PyExp, Term

RELATIONS = ["leq", "lt", "geq", "gt", "eq", "neq"]


@pytest.mark.parametrize("relation", RELATIONS)
@pytest.mark.parametrize("sides", [
    lambda x, y: (x, y),
    lambda x, y: (x, 5),
    lambda x, y: (5, x),
    lambda x, y: (x, True),
    lambda x, y: (x, 2.5),
    lambda x, y: (-2.5, x),
    lambda x, y: (x, 2**63),
    lambda x, y: (-(2**70), x),
])
def test_relation_forms_make_constraints_and_post_nothing(env, relation, sides):
    x, y = env.continuous(0, 10), env.continuous(0, 10)
    made = getattr(env, relation)(*sides(x, y))
    assert isinstance(made, Constraint)
    assert env.get_number_constraints() == 0


@pytest.mark.parametrize("relation", RELATIONS)
@pytest.mark.parametrize("call", [
    lambda f, x: f(x, 10**400),
    lambda f, x: f(x, None),
    lambda f, x: f(3, 4),
    lambda f, x: f(x, [1]),
    lambda f, x: f(x, "1"),
    lambda f, x: f(x),
])
def test_relation_arguments_no_form_takes(env, relation, call):
    x = env.continuous(0, 10)
    with pytest.raises(TypeError):
        call(getattr(env, relation), x)
    with pytest.raises(TypeError):
        call(getattr(env, "enforce_" + relation), x)
    assert env.get_number_constraints() == 0


@pytest.mark.parametrize("relation", RELATIONS)
def test_plain_relations_take_no_keywords(env, relation):
    x = env.continuous(0, 10)
    with pytest.raises(TypeError):
        getattr(env, relation)(term_a=x, term_b=1)


@pytest.mark.parametrize("relation", RELATIONS)
@pytest.mark.parametrize("call", [
    lambda f, x, y: f(x, y),
    lambda f, x, y: f(x, 1, "named"),
    lambda f, x, y: f(1.5, x, name="named"),
    lambda f, x, y: f(term_a=x, term_b=5, name="named"),
    lambda f, x, y: f(x, term_b=y),
])
def test_posting_forms_post_one_constraint(env, relation, call):
    x, y = env.continuous(0, 10), env.continuous(0, 10)
    call(getattr(env, "enforce_" + relation), x, y)
    assert env.get_number_constraints() == 1


def test_enforce_forms_and_repeats(env):
    x = env.continuous(0, 10)
    c = env.leq(x, 5)
    env.enforce(c)
    env.enforce(c, "again")
    env.enforce(constraint=c, name="by keyword")
    assert env.get_number_constraints() == 3
    with pytest.raises(TypeError) as info:
        env.enforce(x)
    assert "1. (self: zentrivox.Env, constraint: zentrivox.Constraint, name: str = '') -> None" in str(info.value)
    assert "2. (self: zentrivox.Env, arg0: zentrivox.Constraint, arg1: str) -> None" in str(info.value)
    with pytest.raises(TypeError):
        env.enforce_leq(x, 5, None)


@pytest.mark.parametrize("relation", RELATIONS)
def test_empty_and_ended_sides_are_refused(env, relation):
    x = env.continuous(0, 10)
    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        getattr(env, relation)(Term(), 1)
    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        getattr(env, "enforce_" + relation)(x, Term())
    other = Env()
    with pytest.raises(PyExp, match="^Term belongs to another environment!\n$"):
        getattr(env, relation)(x, other.continuous(0, 1))
    other.end()
    env.end()
    with pytest.raises(PyExp, match="^Environment has been ended!\n$"):
        getattr(env, "enforce_" + relation)(x, 1)


def test_constraints_of_other_and_ended_environments_are_not_posted(env):
    other = Env()
    foreign = other.leq(other.continuous(0, 1), 1)
    with pytest.raises(PyExp, match="^Term belongs to another environment!\n$"):
        env.enforce(foreign)
    other.end()
    with pytest.raises(PyExp, match="^Environment has been ended!\n$"):
        env.enforce(foreign, "stale")
    assert env.get_number_constraints() == 0


@pytest.mark.parametrize("post, optimum", [
    (lambda env, x: env.enforce_leq(x, 6), 6.0),
    (lambda env, x: env.enforce_lt(x, 6), 5.0),
    (lambda env, x: env.enforce_geq(7, x), 7.0),
    (lambda env, x: env.enforce_gt(7.0, x), 6.0),
    (lambda env, x: env.enforce_eq(x, 4), 4.0),
    (lambda env, x: env.enforce_neq(x, 10), 9.0),
    (lambda env, x: env.enforce(env.leq(x, 3)), 3.0),
])
def test_posted_relations_bind_the_search(env, post, optimum):
    x = env.ordinal(0, 10)
    post(env, x)
    env.leq(x, 1)
    assert env.maximize(x, 1.0, optimum) == optimum


def test_total_violation_covers_what_was_posted_before(env):
    five = env.convert(5)
    total_before, fulfilled_before = env.infeasbility(), env.fulfills_all_constraints_posted_so_far()
    env.enforce_leq(five, 2)
    total_after, fulfilled_after = env.infeasbility(), env.fulfills_all_constraints_posted_so_far()
    assert (total_before.get_value(), fulfilled_before.get_value()) == (0.0, 1.0)
    assert total_after.get_value() > 0.5
    assert fulfilled_after.get_value() == 0.0
    with pytest.raises(TypeError):
        env.infeasbility(five)


def test_total_violation_follows_the_variables(env):
    x = env.ordinal(0, 10, 9)
    env.enforce_leq(x, 4)
    total, fulfilled = env.infeasbility(), env.fulfills_all_constraints_posted_so_far()
    assert total.get_value() > 0.5 and fulfilled.get_value() == 0.0
    env.maximize(x, 0.5, 4)
    assert x.get_value() == 4.0
    assert (total.get_value(), fulfilled.get_value()) == (0.0, 1.0)
