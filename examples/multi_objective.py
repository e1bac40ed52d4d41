"""Staffing a support desk against three goals at once.

A support desk chooses how many agents work the day shift (0 to 15) and the
night shift (0 to 10); at least six agents must be on duty over the day. Three
goals pull apart: the weekly cost (smaller is better), the service level,
which grows with staff but with diminishing returns (larger is better), and
the imbalance between the day shift and twice the night shift (smaller is
better). Each goal has a "fair" and an "excellent" value; the search finds the
plan whose qualities, scaled between those values, make the best compromise.
"""
import math
import sys

import zentrivox

# name, fair value, excellent value, larger is better
GOALS = [
    ("cost", 4200.0, 2400.0, False),
    ("service", 15.0, 25.0, True),
    ("imbalance", 6.0, 0.0, False),
]
DAY_MOST, NIGHT_MOST, ON_DUTY = 15, 10, 6


def goal_values(day, night):
    """The three goals of a plan, computed in plain Python."""
    return [200 * day + 260 * night, 3 * day + 2 * night - 0.1 * day * day - 0.05 * night * night,
            abs(day - 2 * night)]


def utility(values, goals=GOALS):
    """The combined utility the engine maximises, for the goals' values;
    `goals` lists (name, fair, excellent, larger is better) per value."""
    n = len(goals)
    qualities = []
    for value, (_, fair, excellent, larger) in zip(values, goals):
        if not larger:
            value, fair, excellent = -value, -fair, -excellent
        qualities.append((value - fair) / (excellent - fair))
    shaped = 0.0
    for x in qualities:
        if x < 0:
            shaped += 10 * x * math.sqrt(1 - x) - 5
        elif x <= 1:
            shaped += math.sqrt(x) / n
        else:
            shaped += min(2.5, 1 + math.log(x) / 10) / n
    return 500 * (shaped + min(qualities))


def best_by_enumeration():
    """The best feasible plan and its utility, by trying every plan."""
    plans = [(d, n) for d in range(DAY_MOST + 1) for n in range(NIGHT_MOST + 1) if d + n >= ON_DUTY]
    return max(((utility(goal_values(d, n)), (d, n)) for d, n in plans))


def solve(time_limit):
    """Solves the model; returns the plan, the goals' values and the utility."""
    env = zentrivox.Env()
    day, night = env.ordinal(0, DAY_MOST), env.ordinal(0, NIGHT_MOST)
    env.enforce_geq(day + night, ON_DUTY, "agents on duty")
    goals = [200 * day + 260 * night, 3 * day + 2 * night - 0.1 * env.sqr(day) - 0.05 * env.sqr(night),
             env.abs(day - 2 * night)]
    result = env.multi_objective(goals, [g[1] for g in GOALS], [g[2] for g in GOALS], [g[3] for g in GOALS],
                                 time_limit)
    plan = (round(day.get_value()), round(night.get_value()))
    values = [g.get_value() for g in goals]
    status = env.get_status()
    env.end()
    return plan, values, result, status


def main(time_limit=2.0):
    plan, values, result, status = solve(time_limit)
    best, best_plan = best_by_enumeration()
    print(f"Day shift: {plan[0]} agents, night shift: {plan[1]} agents")
    for (name, fair, excellent, _), value in zip(GOALS, values):
        print(f"  {name:<10} {value:8.2f}   (fair {fair:g}, excellent {excellent:g})")
    print(f"Utility: {result:.4f} (best by enumeration: {best:.4f} at {best_plan})")
    print(f"Status: {status.name}")
    return plan, values, result, best


if __name__ == "__main__":
    main(float(sys.argv[1]) if len(sys.argv) > 1 else 2.0)
