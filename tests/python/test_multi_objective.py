import pytest

import zentrivox
from conftest import load_example

SIZE_TEXT = ("Multi-objective optimization input vectors differ in size.\n"
             "Please make sure all vectors are of the same size\n")
TARGET_TEXT = ("Multi-objective optimization targets must be finite numbers.\nPlease make sure that your targets for "
               "'fair' and 'excellent' performance are correct\n")
RANGE_TEXT = ("Multi-objective optimization quality range is inverted or too small.\n"
              "Please make sure that your targets for 'fair' and 'excellent' performance are correct\n")


EXAMPLE = load_example("multi_objective")


def shaped_utility(values, fair, excellent, direction_max):
    """The combined utility, computed in plain Python from the objectives' values."""
    return EXAMPLE.utility(values, [("", f, e, d) for f, e, d in zip(fair, excellent, direction_max)])


@pytest.mark.parametrize("direction", ["max-then-min", "min-then-max"])
def test_opposed_objectives_meet_in_the_middle(env, direction):
    x = env.continuous(0, 10, 2)
    if direction == "max-then-min":
        args = ([x, x], [0.0, 10.0], [10.0, 0.0], [True, False])
    else:
        args = ([x, x], [10.0, 0.0], [0.0, 10.0], [False, True])
    result = env.multi_objective(*args, 0.3)
    assert x.get_value() == pytest.approx(5, abs=1e-3)
    value = x.get_value()
    # Qualities within the 1e-7 ordering margin of each other tie in the minimum.
    assert result == pytest.approx(shaped_utility([value, value], *args[1:]), abs=1e-4)
    assert env.get_status() == zentrivox.timeout


def test_integer_trade_off_reaches_the_enumerated_best(env):
    # a + b <= 10 over integers: profit 3a + 2b wanted large, risk a*a wanted small.
    a, b = env.ordinal(0, 10), env.ordinal(0, 10)
    env.enforce_leq(a + b, 10, "budget")
    objectives = [3 * a + 2 * b, env.sqr(a)]
    fair, excellent, direction_max = [10.0, 50.0], [30.0, 0.0], [True, False]
    result = env.multi_objective(objectives, fair, excellent, direction_max, 0.5)
    best = max(shaped_utility([3 * i + 2 * j, i * i], fair, excellent, direction_max)
               for i in range(11) for j in range(11) if i + j <= 10)
    assert result == pytest.approx(best, abs=1e-9)
    assert result == pytest.approx(shaped_utility([t.get_value() for t in objectives], fair, excellent,
                                                  direction_max), abs=1e-9)
    assert a.get_value() + b.get_value() <= 10


def test_exceeding_every_excellent_target_reaches_the_bound(env):
    x, y = env.continuous(0, 10), env.continuous(0, 10, 10)
    result = env.multi_objective([x, y], [0.0, 10.0], [1.0, 9.0], [True, False], 5.0)
    assert env.get_status() == zentrivox.bounded
    assert result >= 1000


def test_infeasible_constraints_are_listed_on_python_stdout(env, capsys):
    x = env.continuous(0, 1)
    env.enforce_geq(x, 2, "unreachable")
    env.multi_objective([x], [0.0], [1.0], [True], 0.05)
    assert env.get_status() == zentrivox.infeasibleSolution
    assert "The following constraints are infeasible:\nunreachable" in capsys.readouterr().out


@pytest.mark.parametrize("fair, excellent, direction_max, text", [
    ([], [], [], SIZE_TEXT),
    ([0.0, 1.0], [1.0], [True], SIZE_TEXT),
    ([0.0], [1.0, 2.0], [True], SIZE_TEXT),
    ([0.0], [1.0], [True, False], SIZE_TEXT),
    ([3.0], [3.0], [True], RANGE_TEXT),
    ([3.0], [3.0 + 5e-9], [True], RANGE_TEXT),
    ([0.0], [1.0], [False], RANGE_TEXT),
    ([1.0], [0.0], [True], RANGE_TEXT),
    ([float("nan")], [1.0], [True], TARGET_TEXT),
    ([0.0], [float("nan")], [False], TARGET_TEXT),
    ([0.0], [float("inf")], [True], TARGET_TEXT),
    ([float("-inf")], [1.0], [True], TARGET_TEXT),
], ids=["no-objectives", "fair-longer", "excellent-longer", "directions-longer", "equal-targets",
        "within-tolerance", "minimised-upwards", "maximised-downwards", "nan-fair", "nan-excellent",
        "infinite-excellent", "infinite-fair"])
def test_refusals(env, fair, excellent, direction_max, text):
    x = env.continuous(0, 1)
    objectives = [x] if fair else []
    with pytest.raises(zentrivox.PyExp) as info:
        env.multi_objective(objectives, fair, excellent, direction_max, 0.05)
    assert str(info.value) == text
    assert env.get_status() == zentrivox.unoptimized


def test_handle_and_time_limit_refusals(env):
    x = env.continuous(0, 1)
    with pytest.raises(zentrivox.PyExp, match="Time limit must be a number!"):
        env.multi_objective([x], [0.0], [1.0], [True], float("nan"))
    with pytest.raises(zentrivox.PyExp, match="Term is empty!"):
        env.multi_objective([zentrivox.Term()], [0.0], [1.0], [True], 0.05)
    other = zentrivox.Env()
    with pytest.raises(zentrivox.PyExp, match="Term belongs to another environment!"):
        env.multi_objective([other.continuous(0, 1)], [0.0], [1.0], [True], 0.05)
    other.end()
    ended = zentrivox.Env()
    y = ended.continuous(0, 1)
    ended.end()
    with pytest.raises(zentrivox.PyExp, match="Environment has been ended!"):
        ended.multi_objective([y], [0.0], [1.0], [True], 0.05)


def test_staffing_example_finds_the_enumerated_best():
    example = EXAMPLE
    plan, values, result, best = example.main(1.0)
    assert values == pytest.approx(example.goal_values(*plan))
    assert result == pytest.approx(example.utility(values), abs=1e-9)
    assert result == pytest.approx(best, abs=1e-9)
    assert sum(plan) >= example.ON_DUTY
