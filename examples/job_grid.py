"""Placing jobs on a grid of machines and time slots.

Each cell of an M x T grid (machine, time slot) holds at most one job. Job j
has a weight; a job finishing in slot t costs its weight times t + 1, so
heavy jobs want early slots. Job 0 needs a cool-down: the slot right after
it on its machine must stay empty.

The model writes the decisions into a canvas: every job's cell comes from a
permutation of the cells (so no two jobs share one), and `env.assignment`
puts the job's weight at that (machine, slot) position of an empty canvas.
The canvas is read back twice: `to_2d` gives one term per cell for the
cost, and `env.index` reads the cell after job 0 at a position that itself
depends on the decisions. The grid has one extra slot per machine that no
job can take, so the cell after the last slot exists and is empty.

The instance is small enough to try every placement, which gives the exact
optimum; the search stops when it reaches it and the result is checked.

    python3 examples/job_grid.py [seconds]
"""
import itertools
import sys

import zentrivox

MACHINES = 2
SLOTS = 3
WEIGHTS = [5, 4, 3, 2]


def cost(cells):
    """The cost of a placement, the cell (machine, slot) of each job; None
    when the cell after job 0 is taken."""
    machine, slot = cells[0]
    if (machine, slot + 1) in cells:
        return None
    return sum(w * (t + 1) for w, (_, t) in zip(WEIGHTS, cells))


def cheapest_cost():
    """The exact optimum over every placement of the jobs in distinct cells."""
    grid = [(m, t) for m in range(MACHINES) for t in range(SLOTS)]
    costs = (cost(cells) for cells in itertools.permutations(grid, len(WEIGHTS)))
    return min(c for c in costs if c is not None)


def solve(time_limit, bound=-1e20):
    """Searches a placement for `time_limit` seconds (or until its cost
    reaches `bound`); returns the cell of each job, the cost the solver
    reports and the grid of weights read back from the canvas."""
    env = zentrivox.Env()
    # cell[j] for j < len(WEIGHTS) is job j's cell number; the rest stay free.
    cell = env.permutation(MACHINES * SLOTS).get_permutation_inverse()
    machine = [env.round_div(cell[j], SLOTS) for j in range(len(WEIGHTS))]
    slot = [env.round_mod(cell[j], SLOTS) for j in range(len(WEIGHTS))]
    empty = env.canvas([[0] * (SLOTS + 1) for _ in range(MACHINES)])
    placed = env.assignment(empty, [[m, t] for m, t in zip(machine, slot)],
                            [env.convert(w) for w in WEIGHTS])
    grid = placed.to_2d()
    total = env.sum([(t + 1) * grid[m][t] for m in range(MACHINES) for t in range(SLOTS)])
    after_first = env.index([machine[0], slot[0] + 1], placed)
    env.enforce_eq(after_first, 0)
    result = env.minimize(total, time_limit, bound)
    cells = [(int(m.get_value()), int(t.get_value())) for m, t in zip(machine, slot)]
    weights = [[int(x.get_value()) for x in row] for row in grid]
    env.end()
    return cells, result, weights


def main(time_limit=5.0):
    optimum = cheapest_cost()
    cells, total, weights = solve(time_limit, optimum)
    for job, (m, t) in enumerate(cells):
        print(f"job {job} (weight {WEIGHTS[job]}) -> machine {m}, slot {t}")
    print(f"Cost: {total:.0f} (cheapest possible: {optimum})")
    assert len(set(cells)) == len(cells) and total == cost(cells)
    assert all(weights[m][t] == WEIGHTS[j] for j, (m, t) in enumerate(cells))
    return 0 if total == optimum else 1


if __name__ == "__main__":
    sys.exit(main(*(float(a) for a in sys.argv[1:])))
