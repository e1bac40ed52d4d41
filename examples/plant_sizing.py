"""Two-stage plant sizing with a production LP in every future of random demand.

A manufacturer sizes two plants before it knows next year's demand, which is
a whole number of units from 5 to 15, each equally likely. The old plant's
capacity is cheap to keep but dear to run; the new plant is the other way
round. Once demand is known, a small LP splits it over the plants at the
least running cost. There is no other source of goods: where the capacities
fall short of a future's demand, that future's LP has no solution. The model
states that every future's LP must be solvable, and minimises the capacity
cost plus the expected running cost.

The result is checked against every pair of whole capacities, whose expected
cost is worked out here in plain Python over the same futures.
"""
import sys

import zentrivox

PLANTS = ["old", "new"]
CAPACITY_COST = [1.0, 3.0]  # per unit of capacity
RUNNING_COST = [5.0, 1.0]   # per unit produced
MAX_CAPACITY = 20
DEMAND = (5, 15)
FUTURES = 2000
INF = 1e20
TIME_LIMIT = 3.0


def production_lp(env, capacities, demand):
    """min sum(running cost * production) over 0 <= production <= capacity,
    the productions adding up to the demand."""
    const = lambda x: env.convert(float(x))
    bounds = [b for capacity in capacities for b in (const(0), capacity)]
    return env.lp(objective=[const(c) for c in RUNNING_COST], varBounds=bounds, rowBounds=[demand, demand],
                  matrix=[[const(1), const(1)]], maximize=False)


def running_cost(capacities, demand):
    """The least running cost of one future, cheapest plant first; None when
    the capacities cannot meet the demand."""
    left, cost = demand, 0.0
    for plant in sorted(range(len(PLANTS)), key=lambda p: RUNNING_COST[p]):
        made = min(left, capacities[plant])
        cost += made * RUNNING_COST[plant]
        left -= made
    return None if left > 0 else cost


def expected_cost(capacities, demands):
    """Capacity cost plus the mean running cost over the futures, or None
    when some future cannot be served."""
    costs = [running_cost(capacities, d) for d in demands]
    if None in costs:
        return None
    return sum(a * b for a, b in zip(CAPACITY_COST, capacities)) + sum(costs) / len(costs)


def best_by_enumeration(demands):
    """The cheapest pair of whole capacities and its expected cost."""
    candidates = [((a, b), expected_cost((a, b), demands))
                  for a in range(MAX_CAPACITY + 1) for b in range(MAX_CAPACITY + 1)]
    return min(((cost, plan) for plan, cost in candidates if cost is not None))


def main(time_limit=TIME_LIMIT):
    env = zentrivox.Env(True)
    env.set_stochastic_parameters(FUTURES, 0.9)
    demand = env.discrete_uniform(*DEMAND)
    capacities = [env.ordinal(0, MAX_CAPACITY) for _ in PLANTS]
    production = production_lp(env, capacities, demand)
    # Every future's LP must be solvable: the share of futures it solves is 1.
    env.enforce_eq(env.aggregate_mean(production.get_solution_status() == 1), 1, "every future served")
    capacity_cost = sum(c * k for c, k in zip(capacities, CAPACITY_COST))
    total = env.minimize(capacity_cost + env.aggregate_mean(production.get_objective()), time_limit)

    chosen = [int(c.get_value()) for c in capacities]
    demands = [int(d) for d in demand.get_values()]
    recomputed = expected_cost(chosen, demands)
    best, plan = best_by_enumeration(demands)
    print("Plant capacities")
    for name, value in zip(PLANTS, chosen):
        print(f"  {name:4s} {value:3d}")
    print(f"Expected yearly cost: {total:.4f}   (recomputed: {recomputed:.4f})")
    print(f"Best over all capacities: {best:.4f} at {plan}")
    print(f"Status: {env.get_status().name}")
    assert recomputed is not None and abs(total - recomputed) <= 1e-9 * recomputed, (total, recomputed)
    env.end()
    return {"capacities": chosen, "total": total, "best": best, "best_plan": plan, "demands": demands}


if __name__ == "__main__":
    main(float(sys.argv[1]) if len(sys.argv) > 1 else TIME_LIMIT)
