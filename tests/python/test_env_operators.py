import math

import pytest

from zentrivox import PyExp, Term

from conftest import assert_ends_the_process, is_integer_kind


@pytest.mark.parametrize("name, x, expected", [
    ("abs", -2.5, 2.5),
    ("sqr", -3, 9),
    ("sqrt", 6.25, 2.5),
    ("norm_cdf", 0.0, 0.5),
    ("probit", 0.5, 0.0),
    ("exp", 0.0, 1.0),
    ("log", 1.0, 0.0),
    ("min_0", -2.5, -2.5),
    ("min_0", 2.5, 0.0),
    ("max_0", -2.5, 0.0),
    ("max_0", 2.5, 2.5),
    ("sin", 0.0, 0.0),
    ("cos", 0.0, 1.0),
    ("ceil", 2.2, 3.0),
    ("floor", 2.8, 2.0),
    ("round", 2.6, 3.0),
    ("trunc", -2.7, -2.0),
])
def test_functions_of_one_term(env, name, x, expected):
    term = getattr(env, name)(env.convert(x))
    assert term.get_value() == pytest.approx(expected, abs=1e-12)


@pytest.mark.parametrize("call, expected", [
    (lambda env, t: env.abs(t, 3), 10),
    (lambda env, t: env.abs(3, t), 10),
    (lambda env, t: env.abs(t, 2.5), 9.5),
    (lambda env, t: env.abs(t, t), 0),
    (lambda env, t: env.eucl(t + 4, 4), 49),
    (lambda env, t: env.eucl(3.0, t + 11), 1),
    (lambda env, t: env.power(t, 2), 49),
    (lambda env, t: env.power(2, t + 8), 2),
    (lambda env, t: env.power(base=2, exponent=t + 10), 8),
    (lambda env, t: env.power(t + 8, 2**40), 1.0),
    (lambda env, t: env.power_round_exp(2, t + 9.6), 8),
    (lambda env, t: env.power_round_exp(base=t + 9, exponent=t + 9), 4),
    (lambda env, t: env.round_mod(t + 14, 4), 3),
    (lambda env, t: env.round_mod(target=7, modulus=t + 10), 1),
    (lambda env, t: env.round_div(t + 14, 3), 2),
    (lambda env, t: env.div(t + 14, 2), 3),
    (lambda env, t: env.div(target=t + 14, divisor=2), 3),
    (lambda env, t: env.div(15.0, t + 9), 7),
])
def test_functions_of_two_operands(env, call, expected):
    assert call(env, env.convert(-7)).get_value() == pytest.approx(expected)


@pytest.mark.parametrize("call, integer", [
    (lambda env, t: env.abs(t, 3), True),
    (lambda env, t: env.abs(t, 3.0), False),
    (lambda env, t: env.abs(3, t), True),
    (lambda env, t: env.power(t, 2), True),
    (lambda env, t: env.power(t, 2**40), False),
    (lambda env, t: env.abs(t, 2**80), False),
])
def test_numbers_become_constants_of_their_kind(env, call, integer):
    assert is_integer_kind(call(env, env.convert(5))) == integer


@pytest.mark.parametrize("call", [
    lambda env, t: env.power_round_exp(t, 2),
    lambda env, t: env.abs(t, x=2),
    lambda env, t: env.abs(x=t),
    lambda env, t: env.eucl(a=t, b=t),
    lambda env, t: env.sqrt(x=t),
    lambda env, t: env.sqrt(t, t),
    lambda env, t: env.power(t, None),
    lambda env, t: env.power(2, 3),
    lambda env, t: env.div(t, "2"),
])
def test_arguments_no_form_takes(env, call):
    with pytest.raises(TypeError):
        call(env, env.convert(2))


@pytest.mark.parametrize("call", [
    lambda env, t: env.sqrt(t),
    lambda env, t: env.abs(t, 1),
    lambda env, t: env.power(2, t),
])
def test_empty_operands_and_ended_environments_give_empty_terms(env, call):
    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        call(env, Term()).is_deterministic()
    live = env.convert(4)
    env.end()
    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        call(env, live).is_deterministic()


def test_builtin_round_and_trunc_are_not_term_functions(env):
    for function in (round, math.trunc):
        with pytest.raises(TypeError):
            function(env.convert(2.5))


@pytest.mark.parametrize("call, text", [
    ("env.sqrt(foreign)", "Unary operator on term that does not belong to the invoking environment!\n"),
    ("env.power(foreign, 2)", "Binary operator on terms that do not share the same environment!\n"),
])
def test_terms_of_another_environment_end_the_process(call, text):
    assert_ends_the_process(call, text)