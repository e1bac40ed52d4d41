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
