import io
import math
import sys

import pytest

import zentrivox
from zentrivox import Env, PyExp, Term


def production(env):
    """max 3x + 2y with x + y <= 8, x <= 5 over the integers 0..10: x = 5, y = 3, 21."""
    x = env.ordinal(0, 10)
    y = env.ordinal(0, 10)
    env.enforce_leq(x + y, 8, "capacity")
    env.enforce_leq(x, 5, "x limit")
    return x, y, 3 * x + 2 * y


def solve_production_max(env):
    x, y, profit = production(env)
    return x, y, env.maximize(profit, 1.0, 21)


def solve_production_kw(env):
    x, y, profit = production(env)
    return x, y, env.maximize(target=profit, timeLimit=1, upperBound=21.0)


def solve_production_min(env):
    x, y, profit = production(env)
    return x, y, -env.minimize(-profit, 1.0, lowerBound=-21)


@pytest.mark.parametrize("solve", [solve_production_max, solve_production_kw, solve_production_min])
def test_constrained_integer_model_reaches_its_optimum(env, solve):
    x, y, objective = solve(env)
    assert type(objective) is float
    assert objective == 21.0
    assert (x.get_value(), y.get_value()) == (5.0, 3.0)
    assert env.get_status() == zentrivox.bounded


@pytest.mark.parametrize("make", [
    lambda: Env(),
    lambda: Env(True),
    lambda: Env(stochastic=True),
    lambda: Env(0),
    lambda: Env(-1, 3, True),
    lambda: Env(processID=-1, runID=0),
])
def test_unconstrained_minimum_of_a_square(make):
    env = make()
    x = env.ordinal(-10, 10, 7)
    assert env.minimize(env.sqr(x - 3), 1, 0) == 0.0
    assert x.get_value() == 3.0
    assert env.get_status() == zentrivox.StatusType.bounded
    env.end()


def test_unreachable_bound_ends_in_timeout(env):
    x = env.continuous(0, 10, 4)
    assert env.minimize(x, 0.2, -1.0) == x.get_value()
    assert x.get_value() <= 4.0
    assert env.get_status() == zentrivox.timeout


@pytest.mark.parametrize("constrain, status", [
    (lambda env, c: None, zentrivox.optimal),
    (lambda env, c: env.enforce_leq(c, 3), zentrivox.optimal),
    (lambda env, c: env.enforce_geq(c, 5), zentrivox.infeasibleProblem),
])
def test_models_without_variables(env, constrain, status):
    c = env.convert(2.5)
    constrain(env, c)
    assert env.maximize(c, 0.1) == 2.5
    assert env.get_status() == status


def test_infeasible_constraints_are_named_on_python_stdout(env, capsys):
    x = env.ordinal(0, 3)
    env.enforce_geq(x, 5, "demand")
    env.enforce_leq(x, 3)
    env.enforce(env.eq(x, 7))
    env.minimize(x, 0.2)
    assert env.get_status() == zentrivox.infeasibleSolution
    out = capsys.readouterr().out
    assert out.endswith("The following constraints are infeasible:\ndemand\n2\n")


@pytest.mark.parametrize("method, bound", [("minimize", -1.0), ("maximize", 11.0)])
def test_progress_lines_reach_a_replaced_stdout(env, monkeypatch, method, bound):
    x = env.continuous(0, 10, 5)
    env.set_report(0.02, [x], ["level"])
    stream = io.StringIO()
    monkeypatch.setattr(sys, "stdout", stream)
    env.get_parameters()
    assert stream.getvalue() == ""
    getattr(env, method)(x, 0.2, bound)
    monkeypatch.undo()
    text = stream.getvalue()
    assert text.startswith("At time ") and "; Status = Feasible\n" in text
    assert "level" in text


@pytest.mark.parametrize("method, bound", [("minimize", -5.0), ("maximize", 5.0)])
def test_nan_time_limit_is_refused_before_anything_changes(env, method, bound):
    x = env.continuous(0, 10, 4)
    with pytest.raises(PyExp, match="^Time limit must be a number!\n$"):
        getattr(env, method)(x, math.nan, bound)
    assert env.get_status() == zentrivox.unoptimized
    assert x.get_value() == 4.0


@pytest.mark.parametrize("method", ["minimize", "maximize"])
def test_driver_errors_pass_through(env, method):
    x = env.continuous(0, 1)
    with pytest.raises(PyExp) as info:
        getattr(env, method)(env.log(x - 1), 0.1)
    assert "Term value is undefined!\n" in str(info.value)
    assert str(info.value)[:2] in ("S1", "S3")
    assert env.get_status() == zentrivox.malformed


@pytest.mark.parametrize("time_limit", [0, -1.0])
def test_spent_time_limits_end_at_once(env, time_limit):
    x = env.continuous(0, 10, 4)
    assert env.minimize(x, time_limit) == x.get_value()
    assert env.get_status() == zentrivox.timeout


def test_refused_targets(env):
    other = Env()
    foreign = other.continuous(0, 1)
    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        env.minimize(Term(), 0.1)
    with pytest.raises(PyExp, match="^Term belongs to another environment!\n$"):
        env.maximize(foreign, 0.1)
    other.end()
    env.end()
    with pytest.raises(PyExp, match="^Environment has been ended!\n$"):
        env.minimize(foreign, 0.1)


@pytest.mark.parametrize("call", [
    lambda env, x: env.minimize(x),
    lambda env, x: env.minimize(x, "1"),
    lambda env, x: env.minimize(1.0, 1.0),
    lambda env, x: env.maximize(x, 1.0, lowerBound=3.0),
    lambda env, x: env.minimize(x, 1.0, upperBound=3.0),
])
def test_arguments_no_form_takes(env, call):
    with pytest.raises(TypeError):
        call(env, env.continuous(0, 1))


def test_doc_strings_and_defaults():
    assert "Minimize target term" in Env.minimize.__doc__
    assert "lowerBound: float = -1e+20" in Env.minimize.__doc__
    assert "Maximize target term" in Env.maximize.__doc__
    assert "upperBound: float = 1e+20" in Env.maximize.__doc__


def test_stdout_without_write_fails_before_anything_changes(env, monkeypatch):
    x = env.continuous(0, 10, 4)
    monkeypatch.setattr(sys, "stdout", None)
    with pytest.raises(AttributeError):
        env.minimize(x, 0.1)
    monkeypatch.undo()
    assert env.get_status() == zentrivox.unoptimized
    assert x.get_value() == 4.0
