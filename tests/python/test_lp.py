import math

import pytest

import zentrivox
from zentrivox import PyExp

import highs_reference
from conftest import count_evaluations, value_or_none

LP = "Error when creating LP Term\n"
INF = 1e20

# (costs, column bounds, row bounds, matrix, maximize)
PROGRAMS = {
    "max, both rows binding": ([1, 1], [(0, 10), (0, 10)], [(-INF, 4), (-INF, 6)], [[1, 2], [3, 1]], True),
    "min, equality rows": ([4, 6, 9], [(0, INF)] * 3, [(5, 5), (2, INF)], [[1, 1, 1], [0, 1, 2]], False),
    "max, ranged row and free column": ([2, -1, 3], [(-INF, INF), (0, 5), (-2, 4)], [(-3, 7), (-INF, 2)],
                                        [[1, 1, 0], [1, 0, 1]], True),
    "min, a zero row and tiny coefficient": ([1, 2], [(1, 3), (0, 4)], [(0, 0), (2, 9)], [[0, 0], [1, 5e-8]],
                                             False),
    "infeasible": ([1, 1], [(0, 10), (0, 10)], [(-INF, -1), (-INF, 6)], [[1, 2], [3, 1]], True),
    "unbounded": ([1, 1], [(0, INF), (0, 10)], [(-INF, 4), (-INF, 6)], [[-1, 2], [-1, 1]], True),
    "no rows": ([-1, 2], [(-1, 1), (-3, 3)], [], [], False),
}


def flat(bounds):
    return [b for pair in bounds for b in pair]


def make_lp(env, costs, col_bounds, row_bounds, matrix, maximize, **keywords):
    c = lambda xs: [x if isinstance(x, zentrivox.Term) else env.convert(float(x)) for x in xs]
    return env.lp(c(costs), c(flat(col_bounds)), c(flat(row_bounds)), [c(row) for row in matrix], maximize,
                  **keywords)


def outputs(lp):
    return {
        "status": lp.get_solution_status().get_value(),
        "objective": value_or_none(lp.get_objective()),
        "has_duals": lp.get_dual_status().get_value(),
        "x": [t.get_value() for t in lp.get_solution()],
        "row_sums": [t.get_value() for t in lp.get_row_sums()],
        "column_duals": [t.get_value() for t in lp.get_column_duals()],
        "row_duals": [t.get_value() for t in lp.get_row_duals()],
    }


def assert_matches_reference(got, want):
    """Every output equals what HiGHS reports; outputs HiGHS does not report keep their start value 0.
    The objective has a value only when the program is solved to optimality."""
    assert got["status"] == want["status"]
    assert got["has_duals"] == want["has_duals"]
    if want["status"] == 1:
        assert got["objective"] == pytest.approx(want["objective"], abs=1e-9)
    else:
        assert got["objective"] is None
    for key in ("x", "row_sums", "column_duals", "row_duals"):
        expected = want[key] if want[key] is not None else [0.0] * len(got[key])
        assert got[key] == pytest.approx(expected, abs=1e-9), key


@pytest.mark.parametrize("program", PROGRAMS.values(), ids=PROGRAMS.keys())
def test_programs_equal_highs_solving_them_directly(env, program):
    lp = make_lp(env, *program)
    assert_matches_reference(outputs(lp), highs_reference.solve(*program))


def test_status_codes(env):
    codes = {name: make_lp(env, *p).get_solution_status().get_value() for name, p in PROGRAMS.items()}
    assert codes["infeasible"] == 0 and codes["unbounded"] == 2 and codes["min, equality rows"] == 1


# Costs, a column bound and a row bound follow decision variables; after a
# solve every output equals HiGHS on the LP at the values the search left.
def test_outputs_follow_their_inputs_through_a_solve(env):
    demand = env.ordinal(3, 12)
    price = env.continuous(0.5, 4)
    cap = env.ordinal(2, 6)
    program = ([price, 2.5], [(0, cap), (0, 8)], [(demand, INF), (-INF, 10)], [[1, 1], [1, -1]], False)
    lp = make_lp(env, *program)
    cost = lp.get_objective()
    # Cheapest when the demand is small, but a demand below 7 is penalised.
    env.minimize(cost + env.max_0(7 - demand) * 10 + env.abs(price - 1.7) + cap * 0.1, 0.5)
    at = lambda t: t.get_value()
    reference = ([at(price), 2.5], [(0, at(cap)), (0, 8)], [(at(demand), INF), (-INF, 10)], [[1, 1], [1, -1]],
                 False)
    assert_matches_reference(outputs(lp), highs_reference.solve(*reference))
    assert outputs(lp)["status"] == 1


def test_keywords_and_condition(env):
    x = env.ordinal(0, 9)
    on = x >= 5
    costs, col_bounds, row_bounds, matrix, _ = PROGRAMS["max, both rows binding"]
    lp = make_lp(env, costs, col_bounds, row_bounds, matrix, maximize=True, condition=on)
    status, objective, solution = lp.get_solution_status(), lp.get_objective(), lp.get_solution()
    assert status.get_value() == 3 and value_or_none(objective) is None
    env.minimize(env.abs(x - 6), 0.2, 0)
    assert x.get_value() == 6
    assert status.get_value() == 1 and objective.get_value() == pytest.approx(2.8)
    solved = [y.get_value() for y in solution]
    # Switched off again, the program keeps its last solution but has no objective.
    env.minimize(env.abs(x - 2), 0.2, 0)
    assert x.get_value() == 2
    assert status.get_value() == 3 and value_or_none(objective) is None
    assert [y.get_value() for y in solution] == solved
    keywords = dict(objective=[env.convert(1.0)], varBounds=env.convert([0.0, 1.0]), rowBounds=[], matrix=[],
                    maximize=False)
    assert env.lp(**keywords).get_solution_status().get_value() == 1
    assert env.lp(**keywords, condition=x > 100).get_solution_status().get_value() == 3


def test_stochastic_environment_keeps_deterministic_programs_deterministic():
    env = zentrivox.Env(True)
    lp = make_lp(env, *PROGRAMS["max, both rows binding"])
    objective = lp.get_objective()
    assert objective.is_deterministic() and objective.get_value() == pytest.approx(2.8)
    env.end()


def _terms(env, n):
    return [env.convert(float(k)) for k in range(n)]


@pytest.mark.parametrize("call, text", [
    (lambda env, t: env.lp(t[:2], t[:3], t[:2], [t[:2]], False),
     "You must specify lower and upper bound for each variable!\n"),
    (lambda env, t: env.lp(t[:2], t[:4], t[:3], [t[:2]], False),
     "You must specify lower and upper bound for each row in the matrix!\n"),
    (lambda env, t: env.lp(t[:2], t[:4], t[:2], [t[:2], t[:2]], False),
     "Matrix does not have the same number of rows as there are upper and lower bounds on them!\n"),
    (lambda env, t: env.lp(t[:2], t[:4], t[:2], [t[:3]], False),
     "Matrix does not have the same number of columns as the objective!\n"),
    (lambda env, t: env.lp(t[:2], t[:4], t[:2], [t[:2]], False, t[1]), "Condition must be a Boolean term!\n"),
])
def test_size_and_argument_errors(env, call, text):
    with pytest.raises(PyExp) as info:
        call(env, _terms(env, 4))
    assert str(info.value) == LP + text


def test_accepted_shapes_and_flags(env):
    t = _terms(env, 6)
    assert env.lp(t[:2], t[:4], t[:6], [t[:2]] * 3, 1).get_solution_status().get_value() in (0, 1, 2)
    assert len(env.lp(t[:2], t[:4], t[:6], [t[:2]] * 3, 0).get_row_duals()) == 3
    assert env.lp([], [], [], [], False).get_solution() == []


@pytest.mark.parametrize("call", [
    lambda env, t: env.lp(t[:2], t[:4], t[:2], [t[:2]], "yes"),
    lambda env, t: env.lp(t[:2], t[:4], t[:2], [t[:2]], False, None),
    lambda env, t: env.lp(t[:2], t[:4], t[:2], [[t[0], None]], False),
    lambda env, t: env.lp(t[:2], t[:4], t[:2], t[:2], False),
    lambda env, t: env.lp(t[:2], t[:4], t[:2], [t[:2]]),
])
def test_forms_that_do_not_bind_raise_type_error(env, call):
    with pytest.raises(TypeError):
        call(env, _terms(env, 4))


def test_accessors_make_new_handles(env):
    lp = make_lp(env, *PROGRAMS["max, both rows binding"])
    assert lp.get_objective() is not lp.get_objective()
    assert len(lp.get_solution()) == 2 and len(lp.get_column_duals()) == 2
    with pytest.raises(TypeError, match="No constructor defined"):
        zentrivox.LP()


def test_handles_of_an_ended_environment_raise():
    env = zentrivox.Env()
    lp = make_lp(env, *PROGRAMS["max, both rows binding"])
    env.end()
    with pytest.raises(PyExp, match="Environment has been ended!\n"):
        lp.get_objective()


STOCHASTIC = (40, 0.9, 5)


# Random costs: in every future the outputs equal HiGHS on that future's LP;
# a random condition switches the program per future.
def test_outputs_follow_random_costs_over_the_futures(senv):
    c0, c1 = senv.continuous_uniform(-1.0, 3.0), senv.discrete_uniform(1, 4)
    row_bound = senv.ordinal(2, 5)
    program = ([c0, c1], [(0, 10), (0, 10)], [(-INF, row_bound), (-INF, 6)], [[1, 2], [3, 1]], True)
    lp = make_lp(senv, *program)
    switched = make_lp(senv, *program, condition=c0 >= 1.0)
    objective = lp.get_objective()
    assert not objective.is_deterministic()
    futures = {
        "objective": objective.get_values(),
        "x": [t.get_values() for t in lp.get_solution()],
        "row_sums": [t.get_values() for t in lp.get_row_sums()],
        "row_duals": [t.get_values() for t in lp.get_row_duals()],
        "status": switched.get_solution_status().get_values(),
    }
    costs = list(zip(c0.get_values(), c1.get_values()))
    assert len(costs) == 40 and len(set(costs)) > 10
    bound = row_bound.get_value()
    for f, cost in enumerate(costs):
        want = highs_reference.solve(list(cost), [(0, 10), (0, 10)], [(-INF, bound), (-INF, 6)], [[1, 2], [3, 1]],
                                     True)
        assert futures["objective"][f] == pytest.approx(want["objective"], abs=1e-9)
        for key in ("x", "row_sums", "row_duals"):
            assert [values[f] for values in futures[key]] == pytest.approx(want[key], abs=1e-9), (f, key)
        assert futures["status"][f] == (1 if cost[0] >= 1.0 else 3)
    # A deterministic program with a random condition still gets a copy per scenario slot.
    assert not switched.get_solution_status().is_deterministic()


# A coefficient the solver refuses (infinite) prints the warning and sets the
# status to -1, the other outputs keeping their values; once the coefficient
# is finite again the program is rebuilt and equals HiGHS's answer.
def test_a_refused_change_leaves_the_program_consistent(env, capsys):
    x = env.ordinal(0, 1)
    program = ([1, 1], [(0, 10), (0, 10)], [(-INF, 4), (-INF, 6)], [[env.exp(x * 1000), 2], [3, 1]], True)
    lp = make_lp(env, *program)
    status, objective = lp.get_solution_status(), lp.get_objective()
    reference = highs_reference.solve([1, 1], [(0, 10), (0, 10)], [(-INF, 4), (-INF, 6)], [[1, 2], [3, 1]], True)
    assert status.get_value() == 1
    env.minimize(env.abs(x - 1), 0.2, 0)
    assert x.get_value() == 1
    assert "Warning: LP Solver Status compromised - not updating solution and other values!\n" in capsys.readouterr().out
    assert status.get_value() == -1
    assert value_or_none(objective) is None
    env.minimize(env.abs(x), 0.2, 0)
    assert x.get_value() == 0
    assert_matches_reference(outputs(lp), reference)


# ---- Programs without an optimal solution ----

def capped_order(env, cap, demand=8.0, **keywords):
    """min 2 y  s.t.  y >= demand,  0 <= y <= cap: solvable only while cap >= demand."""
    c = lambda x: x if isinstance(x, zentrivox.Term) else env.convert(float(x))
    return env.lp([c(2)], [c(0), c(cap)], [c(demand), c(INF)], [[c(1)]], False, **keywords)


def moved_below_demand(env):
    """Solved at cap 12 first, then cap moves to 0 through a solve."""
    cap = env.continuous(0, 20, 12)
    lp = capped_order(env, cap)
    assert lp.get_objective().get_value() == 16
    count_evaluations(env, 1e-5)
    env.minimize(cap, 0.1)
    assert cap.get_value() == 0
    return lp


NO_SOLUTION = {
    "infeasible": (lambda env: capped_order(env, 0), 0),
    "unbounded": (lambda env: make_lp(env, *PROGRAMS["unbounded"]), 2),
    "lower bound above upper": (lambda env: make_lp(env, [1], [(3, 2)], [], [], False), 0),
    "switched off": (lambda env: capped_order(env, 10, condition=env.convert(5) > 6), 3),
    "infeasible after a solved run": (moved_below_demand, 0),
}


@pytest.mark.parametrize("make, status", NO_SOLUTION.values(), ids=NO_SOLUTION.keys())
def test_a_program_without_optimal_solution_has_no_objective(env, make, status):
    lp = make(env)
    assert lp.get_solution_status().get_value() == status
    assert value_or_none(lp.get_objective()) is None
    # Terms over the objective have no value either.
    assert value_or_none(lp.get_objective() + 1) is None


def cheapest_cover(shortfall):
    """min 2 a + 3 b  s.t.  a + b >= shortfall,  0 <= a <= 60,  b >= 0."""
    return 2 * min(shortfall, 60) + 3 * max(0.0, shortfall - 60)


# A program per future covers the shortfall of a capacity 10 c against a
# random demand 100 r by the cheaper of two sources. Seeded moves of c, and
# of a term beside the program that leaves its inputs as they were, through
# solves: after each, the objective in every future is the cheapest cover of
# that future's shortfall.
@pytest.mark.parametrize("seed", range(3))
def test_a_program_per_future_covers_each_futures_shortfall_as_the_assignment_moves(seed):
    import random
    rng = random.Random(seed)
    env = zentrivox.Env(True)
    env.set_stochastic_parameters(400, 0)
    env.seed(seed)
    c = lambda x: env.convert(float(x))
    r = env.continuous_uniform(0, 1)
    capacity = env.continuous(0, 9, rng.uniform(0, 9))
    beside = env.continuous(0, 10, rng.uniform(0, 10))
    shortfall = env.max_0(r * 100 - capacity * 10)
    lp = env.lp([c(2), c(3)], [c(0), c(60), c(0), c(INF)], [shortfall, c(INF)], [[c(1), c(1)]], False)
    objective = lp.get_objective()
    env.aggregate_mean(objective + beside * r)
    for step in range(6):
        if step > 0:
            moved = capacity if step % 2 == 1 else beside
            env.minimize(env.abs(moved - rng.uniform(0, 9)), 0.1, 0)
        env.evaluate()
        held = capacity.get_value()
        want = [cheapest_cover(max(0.0, 100 * d - 10 * held)) for d in r.get_values()]
        assert objective.get_values() == pytest.approx(want, rel=1e-9, abs=1e-9), (seed, step)
    env.end()


def two_stage(env, start):
    """Capacity cap (from `start`) and a program per future of random demand 5..15."""
    cap = env.continuous(0, 20, start)
    lp = capped_order(env, cap, env.discrete_uniform(5, 15))
    return cap, lp, cap + env.aggregate_mean(lp.get_objective())


def one_stage(env, start):
    cap = env.continuous(0, 20, start)
    lp = capped_order(env, cap)
    return cap, lp, cap + lp.get_objective()


# Each stage: its model, the optimum's test, the optimal objective (None
# where unknown) and the seconds one evaluation counts for where a solve
# judged by what it finds counts evaluations (a program per future solves
# 300 programs per evaluation).
STAGES = {"one program": (one_stage, lambda c: c.get_value() == pytest.approx(8, abs=1e-3), 24, 1e-5),
          "a program per future": (two_stage, lambda c: c.get_value() >= 15 - 1e-7, None, 1 / 150)}


def staged(stage, start):
    """A stochastic environment of 300 futures, all sampled, holding the stage's model."""
    env = zentrivox.Env(True)
    env.set_stochastic_parameters(300, 0)
    return (env, *stage[0](env, start))


# Both stages, the capacity starting where no program and where every program is solvable.
EVERY_START = [pytest.mark.parametrize("start", [0, 12]),
               pytest.mark.parametrize("stage", STAGES.values(), ids=STAGES.keys())]


def every_start(test):
    for mark in EVERY_START:
        test = mark(test)
    return test


# A program without solution at an assignment the search tries ranks below
# every solved one: the search goes on, and ends on a solved assignment or
# says it found none.
@every_start
def test_a_solve_never_reports_a_program_without_solution_as_a_result(stage, start):
    env, cap, lp, target = staged(stage, start)
    found = env.minimize(target, 0.5)
    statuses = lp.get_solution_status().get_values() if not lp.get_solution_status().is_deterministic() \
        else [lp.get_solution_status().get_value()]
    if set(statuses) == {1}:
        assert found == target.get_value()
        assert env.get_status() in (zentrivox.timeout, zentrivox.bounded)
    else:
        assert found == math.inf and env.get_status() == zentrivox.infeasibleSolution
    env.end()


@every_start
def test_a_model_that_states_its_program_solvable_finds_the_cheapest_solvable_capacity(stage, start):
    _, at_optimum, total, evaluation_seconds = stage
    env, cap, lp, target = staged(stage, start)
    status = lp.get_solution_status()
    solved = status == 1 if status.is_deterministic() else env.aggregate_mean(status == 1)
    env.enforce_eq(solved, 1, "solvable")
    count_evaluations(env, evaluation_seconds)
    found = env.minimize(target, 1.0)
    assert at_optimum(cap)
    assert env.get_status() == zentrivox.timeout
    if total is not None:
        assert found == pytest.approx(total, abs=1e-3)
    env.end()


# Where no capacity makes the program solvable, the solve reports the broken
# constraint and the worst objective, not a number of some earlier run.
@pytest.mark.parametrize("maximize", [False, True])
def test_a_program_never_solvable_ends_infeasible_with_the_worst_objective(env, capsys, maximize):
    cap = env.continuous(0, 5, 5)
    lp = capped_order(env, cap)
    env.enforce_eq(lp.get_solution_status(), 1, "solvable")
    target = cap + lp.get_objective()
    found = env.maximize(-target, 0.3) if maximize else env.minimize(target, 0.3)
    assert found == (-math.inf if maximize else math.inf)
    assert env.get_status() == zentrivox.infeasibleSolution
    assert "The following constraints are infeasible:\nsolvable\n" in capsys.readouterr().out


# Seeded random programs whose row bound follows a variable that a solve
# moves: at the start and after the move the objective has a value exactly
# when HiGHS solves the program to optimality, and then HiGHS's value.
@pytest.mark.parametrize("seed", range(12))
def test_random_programs_have_an_objective_exactly_when_solved(env, seed):
    import random
    rng = random.Random(seed)
    costs = [rng.choice([-2, -1, 1, 3]) for _ in range(2)]
    columns = [(rng.choice([-INF, -3, 0]), rng.choice([2, 5, INF])) for _ in range(2)]
    matrix = [[rng.choice([-1, 0, 1, 2]) for _ in range(2)] for _ in range(2)]
    start, end = rng.uniform(-8, 8), rng.uniform(-8, 8)
    level = env.continuous(-8, 8, start)
    rows = [(level, INF), (-INF, rng.choice([1, 4, 9]))]
    maximize = rng.random() < 0.5
    lp = make_lp(env, costs, columns, rows, matrix, maximize)
    for at in (start, end):
        if at == end:
            env.minimize(env.abs(level - end), 0.1, 0)
        held = level.get_value()
        want = highs_reference.solve(costs, columns, [(held, INF), rows[1]], matrix, maximize)
        got = outputs(lp)
        assert got["status"] == want["status"], (seed, held)
        if want["status"] == 1:
            assert got["objective"] == pytest.approx(want["objective"], abs=1e-7)
        else:
            assert got["objective"] is None
