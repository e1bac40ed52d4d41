"""Dispatching generators whose cost curves are Python code.

Five generators each produce a whole number of power blocks, from none up
to their capacity, and together they must cover the demand. What a
generator costs is given as a Python function, as a plant's own cost model
would be: a start-up charge when it runs at all, a fuel cost that grows
with the square of its output, and a surcharge on every block past a
contract threshold. The model holds the total cost as one user-defined
term: its evaluator computes each generator's cost once, and during the
search updates only the generators whose output changed. The plan the
search finds is checked against the cheapest plan found by dynamic
programming over the generators.
"""
import sys

import zentrivox

# name, capacity (blocks), start-up charge, fuel cost per block squared,
# contract threshold (blocks), surcharge per block past it
GENERATORS = [
    ("Alder", 8, 30.0, 1.2, 5, 9.0),
    ("Birch", 10, 45.0, 0.8, 7, 6.0),
    ("Cedar", 6, 10.0, 2.5, 4, 4.0),
    ("Dogwood", 9, 60.0, 0.5, 8, 12.0),
    ("Elm", 7, 20.0, 1.6, 6, 3.0),
]
DEMAND = 29


def cost_of(generator, blocks):
    """What one generator costs at an output, in the plant's own terms."""
    _, _, startup, fuel, threshold, surcharge = GENERATORS[generator]
    if blocks == 0:
        return 0.0
    return startup + fuel * blocks ** 2 + surcharge * max(0, blocks - threshold)


class DispatchCost(zentrivox.UserEvalTerm):
    """The total cost of the plan, kept per generator between evaluations."""

    def __init__(self):
        super().__init__()
        self.costs = []

    def incremental(self):
        return True

    def evaluate(self, blocks):
        self.costs = [cost_of(g, round(b)) for g, b in enumerate(blocks)]
        return sum(self.costs)

    def inc_evaluate(self, changed, previous, current):
        for g, b in zip(changed, current):
            self.costs[g] = cost_of(g, round(b))
        return sum(self.costs)


def cheapest_plan():
    """The least total cost covering the demand, by dynamic programming:
    best[c] is the cheapest way for the generators so far to give c blocks
    (c capped at the demand, since more blocks never help)."""
    best = [0.0] + [float("inf")] * DEMAND
    for g, (_, capacity, *_) in enumerate(GENERATORS):
        best = [min(best[c] + cost_of(g, b) for c in range(DEMAND + 1) for b in range(capacity + 1)
                    if min(DEMAND, c + b) == target) for target in range(DEMAND + 1)]
    return best[DEMAND]


def main(time_limit=1.0):
    env = zentrivox.Env()
    blocks = [env.ordinal(0, capacity) for _, capacity, *_ in GENERATORS]
    cost = env.user_defined_term(blocks, DispatchCost())
    env.enforce_geq(env.sum(blocks), DEMAND)
    env.seed(3)
    best = env.minimize(cost, time_limit)

    plan = [round(b.get_value()) for b in blocks]
    for (name, *_), output in zip(GENERATORS, plan):
        print(f"  {name:8} {output:2} blocks")
    print(f"Blocks: {sum(plan)} (demand {DEMAND})")
    print(f"Cost: {best:.2f}")
    optimum = cheapest_plan()
    print(f"Cheapest plan by dynamic programming: {optimum:.2f}")
    direct = sum(cost_of(g, b) for g, b in enumerate(plan))
    agrees = sum(plan) >= DEMAND and abs(best - direct) < 1e-9 and abs(best - optimum) < 1e-9
    print("The search found the cheapest plan." if agrees else "The search missed the cheapest plan.")
    env.end()
    return agrees


if __name__ == "__main__":
    sys.exit(0 if main(float(sys.argv[1]) if len(sys.argv) > 1 else 1.0) else 1)
