import gc
import operator
import subprocess
import sys
import textwrap

import pytest
import zentrivox

from conftest import is_integer_kind
from zentrivox import PyExp, Term

# (expression over t = 7 and u = 2, expected value)
ARITHMETIC = [
    (lambda t, u: t + u, 9), (lambda t, u: t + 2, 9), (lambda t, u: 2 + t, 9),
    (lambda t, u: t - u, 5), (lambda t, u: t - 2, 5), (lambda t, u: 2 - t, -5),
    (lambda t, u: t * u, 14), (lambda t, u: t * 2, 14), (lambda t, u: 2 * t, 14),
    (lambda t, u: t / u, 3.5), (lambda t, u: t / 2, 3.5), (lambda t, u: 14 / t, 2),
    (lambda t, u: t % u, 1), (lambda t, u: t % 2, 1), (lambda t, u: 9 % t, 2),
    (lambda t, u: t ^ u, 49), (lambda t, u: t ^ 2, 49), (lambda t, u: 2 ^ t, 128),
    (lambda t, u: t ^ 2 + 1, 343), (lambda t, u: (t ^ 2) + 1, 50), (lambda t, u: -t ^ 2, 49),
    (lambda t, u: t + 2.5, 9.5), (lambda t, u: 0.5 * t, 3.5), (lambda t, u: t + True, 8),
]


@pytest.mark.parametrize("expression, expected", ARITHMETIC)
def test_arithmetic_builds_terms(env, expression, expected):
    result = expression(env.convert(7), env.convert(2))
    assert isinstance(result, Term)
    assert result.get_value() == expected


# (expression over t = 7 and u = 2, expected truth)
COMPARISONS = [
    (lambda t, u: t <= u, 0), (lambda t, u: t <= 7, 1), (lambda t, u: 7 <= t, 1), (lambda t, u: 8 <= t, 0),
    (lambda t, u: t < u, 0), (lambda t, u: t < 8, 1), (lambda t, u: 8 < t, 0), (lambda t, u: 6.5 < t, 1),
    (lambda t, u: t >= u, 1), (lambda t, u: t >= 8, 0), (lambda t, u: 8 >= t, 1), (lambda t, u: t >= 7.0, 1),
    (lambda t, u: t > u, 1), (lambda t, u: t > 7, 0), (lambda t, u: 8 > t, 1), (lambda t, u: t > 6.5, 1),
    (lambda t, u: t == u, 0), (lambda t, u: t == 7, 1), (lambda t, u: 7 == t, 1), (lambda t, u: t == t, 1),
    (lambda t, u: t != u, 1), (lambda t, u: t != 7, 0), (lambda t, u: 2 != t, 1), (lambda t, u: t != 7.0, 0),
]


@pytest.mark.parametrize("expression, expected", COMPARISONS)
def test_comparisons_build_terms_not_bools(env, expression, expected):
    result = expression(env.convert(7), env.convert(2))
    assert isinstance(result, Term)
    assert result.get_value() == expected


# (expression over t, whether the constant joins as an integer)
KINDS = [
    (lambda t: t + 2, True),
    (lambda t: 2 + t, True),
    (lambda t: t * True, True),
    (lambda t: t - 2.0, False),
    (lambda t: 2.0 - t, False),
    (lambda t: t + 2**70, False),
    (lambda t: 2**70 * t, False),
]


@pytest.mark.parametrize("expression, integer", KINDS)
def test_ints_become_integer_constants_and_floats_doubles(env, expression, integer):
    assert is_integer_kind(expression(env.convert(3))) == integer


def test_large_int_joins_as_nearest_double(env):
    assert (env.convert(0) + 2**70).get_value() == float(2**70)


@pytest.mark.parametrize("apply", [
    lambda t: t + None, lambda t: t + "a", lambda t: None * t, lambda t: t - [1], lambda t: t ** 2,
    lambda t: t // 2, lambda t: t < None, lambda t: abs(t), lambda t: ~t, lambda t: +t,
])
def test_unsupported_operands_raise_type_error(env, apply):
    with pytest.raises(TypeError):
        apply(env.convert(1))


def test_equality_with_non_numbers_falls_back_to_identity(env):
    t = env.convert(1)
    assert (t == None) is False  # noqa: E711
    assert (t != "a") is True
    assert t.__eq__(None) is NotImplemented


@pytest.mark.parametrize("apply", [
    lambda t, e: e + 1, lambda t, e: 1 - e, lambda t, e: e * t, lambda t, e: t <= e, lambda t, e: 2.5 == e,
])
def test_empty_operand_gives_empty_term(env, apply):
    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        apply(env.convert(1), Term()).get_value()


def test_in_place_forms_rebind_to_new_term(env):
    t = env.convert(1)
    original = t
    t += 1
    assert t is not original
    assert (t.get_value(), original.get_value()) == (2.0, 1.0)


def _operand_types(method):
    lines = [line for line in method.__doc__.splitlines() if line[:1].isdigit()]
    return [line.split("arg0: ")[1].split(")")[0] for line in lines]


# The overloads of each name in the order they are tried.
CHAINS = {
    "__add__": ["zentrivox.Term", "int", "int", "float", "float"],
    "__rsub__": ["int", "int", "float", "float"],
    "__le__": ["zentrivox.Term", "int", "int", "float", "float", "int", "int", "float", "float"],
    "__ge__": ["int", "int", "float", "float", "zentrivox.Term", "int", "int", "float", "float"],
    "__eq__": ["zentrivox.Term", "int", "int", "int", "int", "float", "float", "float", "float"],
}


@pytest.mark.parametrize("name, types", CHAINS.items())
def test_overload_chains(name, types):
    assert _operand_types(getattr(Term, name)) == types


def test_operator_count():
    names = ["add", "sub", "mul", "truediv", "mod", "xor"]
    methods = [f"__{n}__" for n in names] + [f"__r{n}__" for n in names]
    methods += ["__le__", "__ge__", "__lt__", "__gt__", "__eq__", "__ne__"]
    assert sum(len(_operand_types(getattr(Term, m))) for m in methods) == 108


def test_reflected_operators_follow_operand_order(env):
    t = env.convert(10)
    assert [f(t).get_value() for f in (lambda x: 3 - x, lambda x: x - 3, lambda x: 20 / x, lambda x: x / 20)] == [
        -7, 7, 2, 0.5]
    assert operator.xor(2, env.convert(3)).get_value() == 8


def test_operands_of_two_environments_end_the_process():
    script = textwrap.dedent("""
        import zentrivox
        x, y = zentrivox.Env().convert(1), zentrivox.Env().convert(2)
        x + y
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert done.returncode == 231
    assert done.stdout == "Created operator on two terms that do not belong to the same enviornment.\n"


# (expression over t, whether the constant joins as an integer): ints at the
# ends of the 64-bit range join as integers, one past them as doubles.
RANGE_ENDS = [
    (lambda t: t + (2**63 - 1), True),
    (lambda t: (-2**63) * t, True),
    (lambda t: t - 2**63, False),
    (lambda t: (-2**63 - 1) + t, False),
]


@pytest.mark.parametrize("expression, integer", RANGE_ENDS)
def test_ints_at_the_ends_of_the_64_bit_range(env, expression, integer):
    assert is_integer_kind(expression(env.convert(3))) == integer


@pytest.mark.parametrize("apply", [
    lambda t, u: t + u, lambda t, u: t * 2.0, lambda t, u: 3 - t, lambda t, u: t <= u, lambda t, u: 2.5 > t,
    lambda t, u: t == 1,
])
def test_operands_of_an_ended_environment_raise(apply):
    env = zentrivox.Env()
    t, u = env.convert(1), env.convert(2)
    env.end()
    with pytest.raises(PyExp, match="^Environment has been ended!\n$"):
        apply(t, u)


def test_built_terms_outlive_their_operands_handles(env):
    x = env.convert(2)
    terms = [x + i for i in range(50)] + [i * x for i in range(50)] + [x <= 1.5]
    del x
    gc.collect()
    assert env.sum(terms).get_value() == sum(2 + i for i in range(50)) + sum(2 * i for i in range(50))


class Subterm(Term):
    pass


@pytest.mark.parametrize("apply", [
    lambda t, s: t + s, lambda t, s: s * t, lambda t, s: s - 2.5, lambda t, s: 3 / s, lambda t, s: s <= t,
    lambda t, s: t > s,
])
def test_instances_of_a_subclass_are_terms(env, apply):
    result = apply(env.convert(1), Subterm())
    assert type(result) is Term
    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        result.get_value()


# (operator, its direct method, the method Python calls with the operands swapped)
SYMBOLS = [
    (operator.add, "__add__", "__radd__"), (operator.sub, "__sub__", "__rsub__"),
    (operator.mul, "__mul__", "__rmul__"), (operator.truediv, "__truediv__", "__rtruediv__"),
    (operator.mod, "__mod__", "__rmod__"), (operator.xor, "__xor__", "__rxor__"),
    (operator.le, "__le__", "__ge__"), (operator.lt, "__lt__", "__gt__"), (operator.ge, "__ge__", "__le__"),
    (operator.gt, "__gt__", "__lt__"), (operator.eq, "__eq__", "__eq__"), (operator.ne, "__ne__", "__ne__"),
]


@pytest.mark.parametrize("apply, direct, swapped", SYMBOLS)
@pytest.mark.parametrize("number", [3, -2**63, 2**40, 2.5, 1e300])
def test_operators_build_what_their_methods_build(env, apply, direct, swapped, number):
    t = env.convert(7)
    pairs = [(apply(t, number), getattr(t, direct)(number)), (apply(number, t), getattr(t, swapped)(number)),
             (apply(t, t), getattr(t, direct)(t))]
    for built, called in pairs:
        assert (built.status_ok(), is_integer_kind(built)) == (called.status_ok(), is_integer_kind(called))
        if built.status_ok():
            assert built.get_value() == called.get_value()
