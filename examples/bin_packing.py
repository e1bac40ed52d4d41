"""Packing parcels into as few vans as possible.

Twelve parcels of known sizes go into vans of capacity 10. The parcels are
a partition: each one is assigned to one of the available vans, a decision
variable holding the van's number. A van's load is the sum of the sizes of
the parcels the partition puts into it (a sum conditioned on the
partition's set), and no load may exceed the capacity.

The objective counts the vans in use; among packings with equally many
vans it prefers fuller ones (the sum of the squared loads is subtracted,
scaled below one van), which gives the search a slope towards emptying a
van. The fewest vans possible is also computed exactly in plain Python
(a dynamic programme over the subsets of parcels) to check the result.

    python examples/bin_packing.py [time limit] [seed]
"""
import sys

import zentrivox

SIZES = [5, 7, 3, 4, 2, 6, 1, 4, 3, 2, 1, 2]
CAPACITY = 10
VANS = 6
VAN_WEIGHT = CAPACITY * CAPACITY * len(SIZES)


def fewest_bins(sizes, capacity):
    """The fewest bins of the capacity that hold the sizes: for every subset
    of items the fewest bins and the smallest load of the last one."""
    n = len(sizes)
    best = [(n + 1, 0)] * (1 << n)
    best[0] = (1, 0)
    for mask in range(1 << n):
        bins, load = best[mask]
        for i in range(n):
            if mask & (1 << i):
                continue
            nxt = (bins, load + sizes[i]) if load + sizes[i] <= capacity else (bins + 1, sizes[i])
            if nxt < best[mask | (1 << i)]:
                best[mask | (1 << i)] = nxt
    return best[(1 << n) - 1][0]


def solve(time_limit=5.0, seed=12177):
    """Returns the van of each parcel and the loads of the vans."""
    env = zentrivox.Env()
    env.seed(seed)
    vans = env.partition(VANS, len(SIZES))
    sizes = env.convert(SIZES)
    loads = [env.sum_if(sizes, vans, van) for van in range(VANS)]
    for van, load in enumerate(loads):
        env.enforce_leq(load, CAPACITY, f"van {van}")
    in_use = env.sum([load > 0 for load in loads])
    fullness = env.sum([env.sqr(load) for load in loads])
    # The best conceivable packing fills ceil(total / capacity) vans, all but
    # the last one completely; the solve stops once it reaches that.
    least = -(-sum(SIZES) // CAPACITY)
    full_loads = [CAPACITY] * (least - 1) + [sum(SIZES) - CAPACITY * (least - 1)]
    bound = least * VAN_WEIGHT - sum(x * x for x in full_loads)
    env.minimize(in_use * VAN_WEIGHT - fullness, time_limit, bound)
    assignment = [int(v.get_value()) for v in vans.get_variables()]
    van_loads = [int(load.get_value()) for load in loads]
    env.end()
    return assignment, van_loads


def main(argv):
    time_limit = float(argv[0]) if argv else 5.0
    seed = int(argv[1]) if len(argv) > 1 else 12177
    assignment, loads = solve(time_limit, seed)
    for van in range(VANS):
        assert loads[van] == sum(s for s, v in zip(SIZES, assignment) if v == van) <= CAPACITY
    used = sum(1 for load in loads if load > 0)
    optimum = fewest_bins(SIZES, CAPACITY)
    for van in range(VANS):
        parcels = [i for i, v in enumerate(assignment) if v == van]
        if parcels:
            print(f"Van {van}: parcels {parcels}, load {loads[van]}")
    print(f"Vans used: {used}")
    print(f"Fewest possible: {optimum}")


if __name__ == "__main__":
    main(sys.argv[1:])
