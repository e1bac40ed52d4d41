"""Eight jobs shared among three machines so that the last machine finishes first.

Each job runs on one machine; a machine's load is the sum of the durations of
the jobs it gets, which the model writes as one conditioned sum per machine:
job j counts for machine k while its machine choice is in case k. The
makespan, the largest load, is minimised. The plan found is checked against
the best makespan found by trying all 3^8 assignments.

    python3 examples/load_balancing.py [time limit in seconds]
"""
import itertools
import sys

import zentrivox

DURATIONS = [7, 5, 4, 4, 3, 3, 2, 2]
MACHINES = 3


def best_makespan_by_enumeration():
    best = sum(DURATIONS)
    for assignment in itertools.product(range(MACHINES), repeat=len(DURATIONS)):
        loads = [0] * MACHINES
        for job, machine in enumerate(assignment):
            loads[machine] += DURATIONS[job]
        best = min(best, max(loads))
    return best


def main(time_limit):
    env = zentrivox.Env()
    durations = [env.convert(d) for d in DURATIONS]
    machine_of = [env.categorical(0, MACHINES - 1) for _ in DURATIONS]
    on_machine = [env.switch_condition(m, MACHINES) for m in machine_of]

    loads = [env.sum_if(durations, on_machine, k) for k in range(MACHINES)]
    makespan = env.max(loads)
    # No machine can finish before the average load: the search stops there.
    lower_bound = -(-sum(DURATIONS) // MACHINES)
    reached = env.minimize(makespan, time_limit, lower_bound)

    print("Assignment")
    for k in range(MACHINES):
        jobs = [j for j, m in enumerate(machine_of) if m.get_value() == k]
        print(f"  machine {k}: jobs {jobs} load {loads[k].get_value():.0f}")
    print(f"Makespan: {reached:.0f}")
    print(f"Spread of the loads: {env.standard_deviation(loads).get_value():.3f}")
    optimum = best_makespan_by_enumeration()
    print(f"Best makespan by enumeration: {optimum}")
    print(f"Status: {env.get_status().name}")
    env.end()
    return reached == optimum


if __name__ == "__main__":
    sys.exit(0 if main(float(sys.argv[1]) if len(sys.argv) > 1 else 2.0) else 1)
