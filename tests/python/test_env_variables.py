import pytest

from zentrivox import PyExp


@pytest.mark.parametrize("make, start", [
    (lambda env: env.continuous(0, 10), 0.0),
    (lambda env: env.continuous(low=-2.5, high=10.0), -2.5),
    (lambda env: env.continuous(0, 10, 3), 3.0),
    (lambda env: env.continuous(0, 10, init=7.25), 7.25),
    (lambda env: env.categorical(2, 5), 2.0),
    (lambda env: env.categorical(0, 5, [3, 1]), 1.0),
    (lambda env: env.categorical(0, 5, (4, 3)), 3.0),
    (lambda env: env.categorical(0, 5, 3), 3.0),
    (lambda env: env.categorical(0, 5, init=4.4), 4.0),
    (lambda env: env.categorical(0, 5, allowed=[1, 3], init=3), 3.0),
    (lambda env: env.ordinal(1.5, 7), 2.0),
    (lambda env: env.ordinal(2, 7, 4.6), 5.0),
    (lambda env: env.ordinal(low=2, high=7, init=6), 6.0),
])
def test_variable_forms_start_where_asked(env, make, start):
    x = make(env)
    assert x.get_value() == start
    assert env.get_number_variables() == 1


@pytest.mark.parametrize("make, value", [
    (lambda env: env.continuous(3, 3), 3.0),
    (lambda env: env.ordinal(2.5, 3.5), 3.0),
    (lambda env: env.categorical(0, 9, [4, 4, 20]), 4.0),
    (lambda env: env.categorical(1, 1.5), 1.0),
])
def test_one_point_domains_are_constants(env, make, value):
    assert make(env).get_value() == value
    assert env.get_number_variables() == 0


@pytest.mark.parametrize("make, text", [
    (lambda env: env.continuous(5, 1),
     "Error creating continuous variable: Specified interval is empty!\n"),
    (lambda env: env.continuous(0, 1, 2),
     "Error creating continuous variable: Intialization value is not in the given interval!\n"),
    (lambda env: env.categorical(0.2, 0.8),
     "Error creating categorical variable: No integer values in interval!\n"),
    (lambda env: env.categorical(0, 3, 5),
     "Error creating categorical variable: Intialization value is not feasible!\n"),
    (lambda env: env.categorical(0, 3, [7, 9]),
     "Error creating categorical variable: Each decision variable must have at least one allowed value!\n"),
    (lambda env: env.categorical(0, 5, [1, 3], 2),
     "Error creating categorical variable: Initialization value is not integer feasible in the allowed vector!\n"),
    (lambda env: env.ordinal(0.2, 0.8),
     "Error creating ordinal variable: No integer values in interval!\n"),
    (lambda env: env.ordinal(0, 3, 3.7),
     "Error creating ordinal variable: Intialization value is not integer feasible in the given interval!\n"),
    (lambda env: env.categorical(0, 2**31),
     "Decision variable declared with too many values to list!\n"),
])
def test_refused_domains_build_nothing(env, make, text):
    with pytest.raises(PyExp) as info:
        make(env)
    assert str(info.value) == text
    assert env.get_number_variables() == 0


@pytest.mark.parametrize("call", [
    lambda env: env.continuous(0),
    lambda env: env.continuous("0", 1),
    lambda env: env.continuous(0, None),
    lambda env: env.continuous(0, 1, 0.5, 0.5),
    lambda env: env.categorical(0, 5, "13"),
    lambda env: env.categorical(0, 5, [1.5, 3]),
    lambda env: env.ordinal(0, 5, start=1),
    lambda env: env.continuous(lo=0, high=1),
])
def test_arguments_no_form_takes(env, call):
    with pytest.raises(TypeError):
        call(env)
    assert env.get_number_variables() == 0


def test_variables_of_an_ended_environment_are_refused(env):
    env.end()
    with pytest.raises(PyExp, match="^Environment has been ended!\n$"):
        env.continuous(0, 1)
