import pytest

import zentrivox
from zentrivox import Env, PyExp


@pytest.mark.parametrize("make", [
    lambda: Env(),
    lambda: Env(False),
    lambda: Env(True),
    lambda: Env(stochastic=True),
    lambda: Env(1),
    lambda: Env(0),
    lambda: Env(1, 7),
    lambda: Env(1, 7, True),
    lambda: Env(processID=2, runID=7, stochastic=True),
])
def test_constructor_forms(make):
    env = make()
    assert env.convert(1).get_value() == 1.0
    env.end()


@pytest.mark.parametrize("args, kwargs", [
    (("a",), {}),
    ((1, "b"), {}),
    ((), {"processID": 1}),
    ((1, 2, 3, 4), {}),
    ((2**40, 1), {}),
])
def test_constructor_refusals(args, kwargs):
    with pytest.raises(TypeError) as info:
        Env(*args, **kwargs)
    assert "__init__(): incompatible constructor arguments" in str(info.value)


def test_end_is_repeatable_and_refuses_later_building():
    env = Env()
    env.end()
    env.end()
    with pytest.raises(PyExp, match="^Environment has been ended!\n$"):
        env.convert(3)


def test_classes_without_constructor():
    for cls in (zentrivox.Constraint,):
        with pytest.raises(TypeError, match=": No constructor defined!$"):
            cls()
