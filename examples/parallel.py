"""Several processes on one problem: a 0-1 knapsack shared by N processes.

Every process runs this same script with its own process id and one common
run id. Each publishes its best packing through files in VektonPath/tmp, and
each adopts better packings found by the others; process 0 prepares the
folders, process 1 runs the collector program (VektonPath/bin/gorv.exe) and,
with `prune_seeds`, the pruning program (VektonPath/bin/trell.exe).

On one machine this script starts the N processes itself:

    VektonPath=/opt/vekton python examples/parallel.py --processes 4

On several machines that share a folder, point VektonPath at the shared
folder on every machine and start one process per machine by hand, each with
its own id and the same run id:

    VektonPath=/shared/vekton python examples/parallel.py --process 0 --run 7   # machine A
    VektonPath=/shared/vekton python examples/parallel.py --process 1 --run 7   # machine B

The launcher compares the best packing with the optimum of a dynamic
programme over the capacity.
"""
import argparse
import json
import os
import random
import subprocess
import sys
import tempfile

import zentrivox

ITEMS = 50


def items():
    """Weights and values of the items and the capacity, the same in every process."""
    rng = random.Random(2024)
    weights = [rng.randint(10, 60) for _ in range(ITEMS)]
    values = [rng.randint(10, 90) for _ in weights]
    return weights, values, sum(weights) // 3


def optimum():
    """The best total value, by dynamic programming over the capacity."""
    weights, values, capacity = items()
    best = [0] * (capacity + 1)
    for w, v in zip(weights, values):
        for c in range(capacity, w - 1, -1):
            best[c] = max(best[c], best[c - w] + v)
    return best[capacity]


def solve(process_id, run_id, time_limit, bound):
    """One coordinated process: its best packing and what it is worth."""
    weights, values, capacity = items()
    env = zentrivox.Env(processID=process_id, runID=run_id)
    env.set_parallel_coordination_parameters(0.2, 0.1)
    env.prune_seeds()
    take = [env.ordinal(0, 1) for _ in range(ITEMS)]
    env.enforce_leq(sum(w * x for w, x in zip(weights, take)), capacity, "capacity")
    worth = env.maximize(sum(v * x for v, x in zip(values, take)), time_limit, bound)
    chosen = [k for k, x in enumerate(take) if x.get_value() == 1]
    env.end()
    return {"process": process_id, "value": worth, "items": chosen}


def launch(processes, run_id, time_limit):
    """Starts the processes of one run on this machine and checks the best packing."""
    target = optimum()
    weights, values, capacity = items()
    with tempfile.TemporaryDirectory() as folder:
        outputs = [open(os.path.join(folder, f"{k}.txt"), "w+") for k in range(processes)]
        workers = [subprocess.Popen([sys.executable, __file__, "--process", str(k), "--run", str(run_id),
                                     "--time-limit", str(time_limit), "--bound", str(target)],
                                    stdout=out, stderr=subprocess.STDOUT) for k, out in enumerate(outputs)]
        for worker in workers:
            worker.wait()
        results = []
        for worker, out in zip(workers, outputs):
            out.seek(0)
            text = out.read()
            out.close()
            if worker.returncode != 0:
                sys.exit(f"a process failed:\n{text}")
            results.append(json.loads(text.rsplit("RESULT ", 1)[1]))
    for r in results:
        weight = sum(weights[k] for k in r["items"])
        assert weight <= capacity and sum(values[k] for k in r["items"]) == r["value"], r
        print(f"process {r['process']}: value {r['value']:.0f} with {len(r['items'])} items, weight {weight}")
    best = max(r["value"] for r in results)
    print(f"Best of {processes} processes: {best:.0f}; optimum (dynamic programme): {target}")
    if best != target:
        sys.exit("the processes did not reach the optimum")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--processes", type=int, default=4, help="processes to start on this machine")
    parser.add_argument("--process", type=int, help="run one process with this id instead")
    parser.add_argument("--run", type=int, default=1, help="run id shared by the processes of one run")
    parser.add_argument("--time-limit", type=float, default=20.0, help="seconds; the processes stop once one reaches the optimum")
    parser.add_argument("--bound", type=float, default=None, help="stop once this value is reached")
    args = parser.parse_args()
    if "VektonPath" not in os.environ:
        sys.exit("Set VektonPath to a folder whose bin/ holds gorv.exe and trell.exe")
    if args.process is None:
        launch(args.processes, args.run, args.time_limit)
        return
    bound = args.bound if args.bound is not None else optimum()
    result = solve(args.process, args.run, args.time_limit, bound)
    print("RESULT " + json.dumps(result), flush=True)


if __name__ == "__main__":
    main()
