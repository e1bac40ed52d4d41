import pytest

from conftest import is_integer_kind
from zentrivox import Term



def _leaves(nest):
    if isinstance(nest, Term):
        return [nest]
    return [leaf for item in nest for leaf in _leaves(item)]


def _shape(nest):
    return "T" if isinstance(nest, Term) else [_shape(item) for item in nest]


# (argument, value, whether the constant is an integer)
SCALARS = [
    (3, 3, True),
    (True, 1, True),
    (False, 0, True),
    (-2**63, -2**63, True),
    (3.0, 3.0, False),
    (2**63, float(2**63), False),
    (-2**64, float(-2**64), False),
]


@pytest.mark.parametrize("argument, value, integer", SCALARS)
def test_scalar_forms(env, argument, value, integer):
    term = env.convert(argument)
    assert isinstance(term, Term)
    assert term.get_value() == value
    assert is_integer_kind(term) == integer


def test_none_becomes_the_bool_constant_false(env):
    term = env.convert(None)
    assert (term.get_value(), term.not_().get_value()) == (0.0, 1.0)


# (argument, shape of the result, values of the leaves, integer kind of the leaves)
LISTS = [
    ([1, 2, 3], ["T", "T", "T"], [1, 2, 3], True),
    ((1, 2), ["T", "T"], [1, 2], True),
    (range(2), ["T", "T"], [0, 1], True),
    ([1, 2.5], ["T", "T"], [1.0, 2.5], False),
    ([1, 2**64], ["T", "T"], [1.0, float(2**64)], False),
    ([True, None], ["T", "T"], [1, 0], True),
    ([False, None, True], ["T"] * 3, [0, 0, 1], True),
    ([], [], [], None),
    ([[]], [[]], [], None),
    ([[1, 2], [3]], [["T", "T"], ["T"]], [1, 2, 3], True),
    ([[1], []], [["T"], []], [1], True),
    ([[1.5], [2]], [["T"], ["T"]], [1.5, 2.0], False),
    ([[[[[[7]]]]]], [[[[[["T"]]]]]], [7], True),
    ([[[[[[7.5, 1]]]]], []], [[[[[["T", "T"]]]]], []], [7.5, 1.0], False),
]


@pytest.mark.parametrize("argument, shape, values, integer", LISTS)
def test_nested_lists_keep_their_shape(env, argument, shape, values, integer):
    result = env.convert(argument)
    assert _shape(result) == shape
    leaves = _leaves(result)
    assert [leaf.get_value() for leaf in leaves] == values
    assert all(is_integer_kind(leaf) == integer for leaf in leaves)


@pytest.mark.parametrize("argument", [
    [1, [2]],
    [[[[[[[1]]]]]]],
    [[1, None]],
    "12",
    b"12",
    {1, 2},
    [5, "a"],
])
def test_arguments_no_form_takes(env, argument):
    with pytest.raises(TypeError) as info:
        env.convert(argument)
    assert "convert(): incompatible function arguments" in str(info.value)


# Numbers never become truth values: a list with None converts only when
# every other element is True or False.
@pytest.mark.parametrize("argument", [10**400, [5, None], [None, 2.5], [0, None], [10**400]],
                         ids=["huge int", "int and None", "None and float", "zero and None", "list of huge int"])
def test_numbers_are_not_taken_as_truth_values(env, argument):
    with pytest.raises(TypeError):
        env.convert(argument)


def test_terms_are_refused(env):
    t = env.convert(1)
    for argument in (t, [t], [[t]]):
        with pytest.raises(TypeError):
            env.convert(argument)


def test_every_number_gets_its_own_constant(env):
    first, second = env.convert([5, 5])
    assert first is not second
    assert (first == second).get_value() == 1


def test_errors_of_the_sequence_pass_through(env):
    class Broken(list):
        def __len__(self):
            raise ZeroDivisionError("length")

        def __getitem__(self, i):
            raise ZeroDivisionError("item")

    with pytest.raises(ZeroDivisionError):
        env.convert(Broken([1]))


def test_thirty_forms_with_one_docstring():
    from zentrivox import Env
    lines = [line for line in Env.convert.__doc__.splitlines() if line[:1].isdigit()]
    assert len(lines) == 30
    assert lines[4].endswith("arg0: bool) -> zentrivox.Term")
    assert lines[9].endswith("arg0: list[bool]) -> list[zentrivox.Term]")
    assert Env.convert.__doc__.count("Convert data into Vekton Term") == 30


def test_numpy_bools_are_truth_values(env):
    numpy = pytest.importorskip("numpy")
    assert [t.get_value() for t in env.convert([numpy.True_, None, numpy.False_])] == [1, 0, 0]
    assert env.convert(numpy.True_).not_().get_value() == 0.0
