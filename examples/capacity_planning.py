"""Two-stage capacity planning with a transport LP per demand scenario.

A distributor sizes three depots before it knows next season's demand. Each
unit of depot capacity has a yearly cost. Once demand is known, goods are
shipped from the depots to four customers at a cost per unit and route;
demand that no depot can serve is bought from a competitor at a premium.
Four demand scenarios are equally likely. The search chooses the depot
capacities; for each scenario an LP inside the model dispatches them at the
least shipping cost, so the objective is the capacity cost plus the mean
cost of the four dispatches.

The result is checked by solving every scenario's dispatch again with a
min-cost-flow algorithm written here in plain Python, at the capacities the
search returned.
"""
import sys

import zentrivox

DEPOTS = ["north", "centre", "south"]
CUSTOMERS = ["A", "B", "C", "D"]
CAPACITY_COST = [3.0, 4.5, 2.5]  # per unit of capacity and year
MAX_CAPACITY = 80
SHIPPING = [  # per unit, depot x customer
    [2.0, 4.0, 7.0, 9.0],
    [5.0, 2.5, 3.0, 6.0],
    [8.0, 6.0, 3.5, 2.0],
]
PREMIUM = 16.0  # per unit bought from the competitor
SCENARIOS = [  # demand of each customer
    [20, 15, 10, 25],
    [30, 20, 15, 10],
    [10, 25, 30, 20],
    [25, 10, 20, 35],
]
INF = 1e20
TIME_LIMIT = 3.0


def dispatch_lp(env, capacities, demand):
    """The transport LP of one scenario: a column per route, then one per
    customer for the units bought; a row per depot (at most its capacity),
    then one per customer (exactly its demand)."""
    routes = [(i, j) for i in range(len(DEPOTS)) for j in range(len(CUSTOMERS))]
    n = len(routes) + len(CUSTOMERS)
    const = lambda x: env.convert(float(x))
    costs = [const(SHIPPING[i][j]) for i, j in routes] + [const(PREMIUM)] * len(CUSTOMERS)
    column_bounds = [const(b) for _ in range(n) for b in (0, INF)]
    row_bounds = []
    matrix = []
    for i in range(len(DEPOTS)):
        row_bounds += [const(-INF), capacities[i]]
        matrix.append([const(1 if k < len(routes) and routes[k][0] == i else 0) for k in range(n)])
    for j in range(len(CUSTOMERS)):
        row_bounds += [const(demand[j]), const(demand[j])]
        matrix.append([const(1 if (k < len(routes) and routes[k][1] == j) or k == len(routes) + j else 0)
                       for k in range(n)])
    return env.lp(costs, column_bounds, row_bounds, matrix, False)


def min_cost_flow(capacities, demand):
    """Least cost of serving the demand: successive shortest paths (Bellman-Ford)
    from a source through the depots or the competitor to the customers."""
    d, c = len(DEPOTS), len(CUSTOMERS)
    source, competitor, sink = d + c, d + c + 1, d + c + 2
    edges = []  # [to, residual capacity, cost, index of the reverse edge]
    graph = [[] for _ in range(d + c + 3)]

    def add(u, v, capacity, cost):
        graph[u].append(len(edges))
        edges.append([v, capacity, cost, len(edges) + 1])
        graph[v].append(len(edges))
        edges.append([u, 0.0, -cost, len(edges) - 1])

    for i in range(d):
        add(source, i, capacities[i], 0.0)
        for j in range(c):
            add(i, d + j, float("inf"), SHIPPING[i][j])
    add(source, competitor, float("inf"), 0.0)
    for j in range(c):
        add(competitor, d + j, float("inf"), PREMIUM)
        add(d + j, sink, float(demand[j]), 0.0)
    left, total = float(sum(demand)), 0.0
    while left > 1e-9:
        dist = [float("inf")] * len(graph)
        via = [None] * len(graph)
        dist[source] = 0.0
        for _ in range(len(graph)):
            for u in range(len(graph)):
                for e in graph[u]:
                    v, capacity, cost, _ = edges[e]
                    if capacity > 1e-9 and dist[u] + cost < dist[v] - 1e-12:
                        dist[v], via[v] = dist[u] + cost, e
        push, v = left, sink
        while v != source:
            push = min(push, edges[via[v]][1])
            v = edges[edges[via[v]][3]][0]
        v = sink
        while v != source:
            edges[via[v]][1] -= push
            edges[edges[via[v]][3]][1] += push
            v = edges[edges[via[v]][3]][0]
        left -= push
        total += push * dist[sink]
    return total


def main(time_limit=TIME_LIMIT):
    env = zentrivox.Env()
    capacities = [env.ordinal(0, MAX_CAPACITY) for _ in DEPOTS]
    dispatches = [dispatch_lp(env, capacities, demand) for demand in SCENARIOS]
    shipping = [lp.get_objective() for lp in dispatches]
    capacity_cost = sum(capacities[i] * CAPACITY_COST[i] for i in range(len(DEPOTS)))
    expected_shipping = sum(shipping) * (1.0 / len(SCENARIOS))
    total = env.minimize(capacity_cost + expected_shipping, time_limit)

    chosen = [capacity.get_value() for capacity in capacities]
    print("Depot capacities")
    for name, value in zip(DEPOTS, chosen):
        print(f"  {name:7s} {value:4.0f}")
    print("Shipping cost per scenario")
    checked = []
    for k, (lp, demand) in enumerate(zip(dispatches, SCENARIOS)):
        inner = lp.get_objective().get_value()
        again = min_cost_flow(chosen, demand)
        assert lp.get_solution_status().get_value() == 1
        assert abs(inner - again) <= 1e-6 * max(1.0, again), (k, inner, again)
        checked.append(again)
        print(f"  scenario {k}: {inner:9.2f}   (min-cost flow: {again:9.2f})")
    recomputed = sum(c * v for c, v in zip(CAPACITY_COST, chosen)) + sum(checked) / len(checked)
    assert abs(total - recomputed) <= 1e-6 * recomputed, (total, recomputed)
    print(f"Total yearly cost: {total:.2f}")
    print(f"Status: {env.get_status().name}")
    env.end()
    return {"capacities": chosen, "shipping": checked, "total": total}


if __name__ == "__main__":
    main(float(sys.argv[1]) if len(sys.argv) > 1 else TIME_LIMIT)
