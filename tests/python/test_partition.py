import subprocess
import sys

import pytest

import zentrivox
from zentrivox import PyExp
from structure_reports import reported_snapshots


def values(terms):
    return [t.get_value() for t in terms]


@pytest.mark.parametrize("make, sets, start", [
    (lambda env: env.partition(3, 4), 3, [0, 0, 0, 0]),
    (lambda env: env.partition(numberOfPartitions=3, numberOfItems=2), 3, [0, 0]),
    (lambda env: env.partition(2, 3, [1, 0, 1]), 2, [1, 0, 1]),
    (lambda env: env.packing(2, 3, [0, 1, 2]), 3, [0, 1, 2]),
    (lambda env: env.packing(numberOfSets=1, numberOfItems=2), 2, [0, 0]),
])
def test_items_start_in_their_sets(env, make, sets, start):
    part = make(env)
    assert values(part.get_variables()) == start
    assert [part.get_variable(i).get_value() for i in range(len(start))] == start
    assert env.get_number_variables() == len(start)
    # Each item lies in exactly the set its variable names.
    for item, s in enumerate(start):
        assert [env.bool(part, item, j).get_value() for j in range(sets)] == [j == s for j in range(sets)]


def test_accessors_make_new_handles_of_the_same_variables(env):
    part = env.partition(2, 2)
    a, b = part.get_variables(), part.get_variables()
    assert a[1] is not b[1]
    diff = a[1] - b[1]
    env.maximize(b[1], 0.05, 1)
    assert a[1].get_value() == 1 and diff.get_value() == 0


@pytest.mark.parametrize("make, text", [
    (lambda env: env.partition(3, 4, [0, 1]),
     "Error in Partition Initialization!\nNumber of initial values must match number of items\n"),
    (lambda env: env.partition(3, 4, [7, 7]),
     "Error in Partition Initialization!\nNumber of initial values must match number of items\n"),
    (lambda env: env.partition(2, 3, [1, 0, 2]),
     "Error in Partition Initialization!\nInitial values must be in [0,numberPartitions-1] or [0,numberPackings]\n"),
    (lambda env: env.packing(2, 2, [3, 0]),
     "Error in Partition Initialization!\nInitial values must be in [0,numberPartitions-1] or [0,numberPackings]\n"),
    (lambda env: env.partition(1, 2), "Decision variable declared with no range for making decisions\n"),
    (lambda env: env.packing(0, 2), "Decision variable declared with no range for making decisions\n"),
    (lambda env: env.partition(2, 0), "Error in Partition Initialization!\nNumber of items must be at least 1\n"),
    (lambda env: env.packing(2**31 - 1, 1), "Error in Partition Initialization!\nToo many sets\n"),
])
def test_refused_partitions_build_nothing(env, make, text):
    with pytest.raises(PyExp) as info:
        make(env)
    assert str(info.value) == text
    assert env.get_number_variables() == 0


@pytest.mark.parametrize("call", [
    lambda env, part: env.partition(2.0, 3),
    lambda env, part: env.partition(2, 3, [0, 1.0, 0]),
    lambda env, part: env.packing(numberOfPartitions=2, numberOfItems=3),
    lambda env, part: env.bool(part, 0, 1.0),
    lambda env, part: env.bool(env.permutation(2), 0, 1),
    lambda env, part: env.bool(part, 0, 2**31),
])
def test_arguments_no_form_takes(env, call):
    part = env.partition(2, 3)
    with pytest.raises(TypeError):
        call(env, part)


@pytest.mark.parametrize("item, index, text", [
    (3, 0, "Indicator tied to an item outside the partition!\n"),
    (-1, 0, "Indicator tied to an item outside the partition!\n"),
    (0, 2, "Conditional aggregator tied to a case of a switch condition that exceeds the number of cases for that "
           "condition!\n"),
    (0, -1, "Conditional aggregator tied to a case of a switch condition that exceeds the number of cases for that "
            "condition!\n"),
])
def test_indicators_outside_the_partition_are_refused(env, item, index, text):
    part = env.partition(2, 3)
    with pytest.raises(PyExp) as info:
        env.bool(part, item, index)
    assert str(info.value) == text
    for i in (-1, 3):
        with pytest.raises(PyExp, match="Index out of range"):
            part.get_variable(i)


def test_ended_environments():
    env = zentrivox.Env()
    part = env.partition(2, 3)
    env.end()
    assert env.bool(part, 0, 0).__class__ is zentrivox.Term
    with pytest.raises(PyExp, match="Environment has been ended"):
        part.get_variables()
    other = zentrivox.Env()
    with pytest.raises(PyExp, match="Environment has been ended"):
        other.bool(part, 0, 0)
    other.end()


def test_an_indicator_follows_its_item(env):
    part = env.partition(3, 2)
    in_two = env.bool(part, 1, 2)
    env.maximize(in_two, 0.05, 1)
    assert part.get_variable(1).get_value() == 2 and in_two.get_value() == 1


@pytest.mark.parametrize("stochastic", [False, True])
def test_the_search_keeps_every_item_in_one_set(stochastic):
    """Items with weights into 3 sets with capacity: each report shows every
    item in exactly one of the sets, and the indicators agree with the items."""
    env = zentrivox.Env(stochastic)
    weights = [4, 3, 3, 2, 2, 2]
    sets = 3
    packing = env.packing(sets, len(weights))
    items = packing.get_variables()
    member = [[env.bool(packing, i, j) for j in range(sets + 1)] for i in range(len(weights))]
    loads = [sum((w * member[i][j] for i, w in enumerate(weights)), env.convert(0)) for j in range(sets)]
    for load in loads:
        env.enforce_leq(load, 6)
    packed = sum((w * (1 - member[i][sets]) for i, w in enumerate(weights)), env.convert(0))
    names = [f"x{i}" for i in range(len(weights))] + [f"m{i}_{j}" for i in range(len(weights)) for j in range(sets + 1)]
    terms = items + [m for row in member for m in row]
    snapshots = reported_snapshots(env, lambda: env.maximize(packed, 0.3), terms, names)
    assert snapshots
    for snap in snapshots:
        for i in range(len(weights)):
            s = snap[f"x{i}"]
            assert s in range(sets + 1)
            assert [snap[f"m{i}_{j}"] for j in range(sets + 1)] == [float(j == s) for j in range(sets + 1)]
    final = [int(v) for v in values(items)]
    assert all(0 <= s <= sets for s in final)
    assert packed.get_value() == sum(w for w, s in zip(weights, final) if s < sets) == 16
    for j in range(sets):
        assert loads[j].get_value() == sum(w for w, s in zip(weights, final) if s == j) <= 6
    env.end()


def set_aggregates(env, part, weights, sets):
    """Per set: the sum, mean, largest and position of the largest weight of
    the items in the set."""
    ws = env.convert(weights)
    return [(env.sum_if(ws, part, j), env.mean_if(ws, part, j), env.max_if(ws, part, j), env.argmax_if(ws, part, j))
            for j in range(sets)]


def python_aggregates(weights, assignment, j):
    members = [i for i, s in enumerate(assignment) if s == j]
    if not members:
        return None
    values = [weights[i] for i in members]
    return sum(values), sum(values) / len(values), max(values), max(members, key=lambda i: (weights[i], -i))


@pytest.mark.parametrize("stochastic", [False, True])
def test_aggregations_over_a_set_follow_the_items(stochastic):
    """Three sets balancing the weights: before and after the solve, each
    set's aggregations equal a recomputation in Python."""
    env = zentrivox.Env(stochastic)
    weights = [7, 3, 5, 2, 6, 4]
    part = env.partition(3, len(weights), [0, 0, 1, 1, 2, 2])
    aggregates = set_aggregates(env, part, weights, 3)
    spread = env.max([a[0] for a in aggregates]) - env.min([a[0] for a in aggregates])

    def check():
        assignment = [int(v) for v in values(part.get_variables())]
        for j, (total, mean, largest, where) in enumerate(aggregates):
            expected = python_aggregates(weights, assignment, j)
            assert total.get_value() == (expected[0] if expected else 0)
            if expected:
                assert mean.get_value() == pytest.approx(expected[1])
                assert largest.get_value() == expected[2]
                assert weights[int(where.get_value())] == expected[2]
                assert assignment[int(where.get_value())] == j
    check()
    env.minimize(spread, 0.3, 0)
    check()
    assert spread.get_value() == 0
    env.end()


def test_partition_form_checks(env):
    part = env.partition(2, 3)
    ws = env.convert([1, 2, 3])
    assert env.sum_if([], part, 5).get_value() == 0
    with pytest.raises(PyExp) as info:
        env.sum_if(ws[:2], part, 0)
    assert str(info.value) == "Conditional aggregator needs exactly one condition per term!\n"
    with pytest.raises(PyExp) as info:
        env.sum_if(ws, part, 2)
    assert str(info.value).startswith("Conditional aggregator tied to a case of a switch condition that exceeds")
    other = zentrivox.Env()
    with pytest.raises(PyExp) as info:
        env.sum_if(ws, other.partition(2, 3), 0)
    assert str(info.value) == "aggregate_if:  operator has conditions that do not share the same environment!\n"
    stale = other.partition(2, 3)
    other.end()
    with pytest.raises(PyExp, match="Environment has been ended"):
        env.sum_if(ws, stale, 0)
    assert env.get_number_variables() == 3


@pytest.mark.parametrize("name", ["sum_if", "and_if", "mean_if", "average_absolute_value_if"])
def test_partition_form_is_the_first_conditioned_form(name):
    doc = getattr(zentrivox.Env, name).__doc__
    first = doc.index("1. " + name)
    assert doc.index("arg1: zentrivox.Partition", first) < doc.index("2. " + name)
    assert "conditioned on partition" in doc[first:doc.index("2. " + name)]


FATAL = """
import zentrivox
a, b = zentrivox.Env(), zentrivox.Env()
part = a.partition(2, 2)
{call}
"""


@pytest.mark.parametrize("call, text", [
    ("b.bool(part, 0, 0)", "Bool operator on terms that do not share the same environment!\n"),
    ("a.sum_if([b.convert(1), b.convert(2)], part, 0)",
     "aggregate_if operator on terms that do not share the same environment!\n"),
])
def test_terms_of_another_environment_end_the_process(call, text):
    done = subprocess.run([sys.executable, "-c", FATAL.format(call=call)], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 999 % 256
    assert done.stderr == text
