"""One of the coordinated processes that test_coordination.py starts.

    python coordination_worker.py <processID> <runID> <result file>

Every process builds the same model: five integers in 0..1000 and an
objective that is 0 at the point P and 1 everywhere else, so that no search
finds P on its own. Process 0 starts at P; the others start at 0. The first
solve asks for the objective 0 (reached by adopting process 0's published
record), the second for -1, which no process can reach: it ends by time-out. Process 1 also reports on the collector it leaves running after
that time-out. The results go to the result file as JSON.
"""
import functools
import json
import operator
import os
import pathlib
import sys
import time

import zentrivox

P = [17, 401, 999, 3, 250]


def objective_at(values):
    """The model's objective, computed in plain Python."""
    return 0 if list(values) == P else 1


def processes_running(program, folder):
    """Ids and states of the running copies of program started for folder."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            arguments = (entry / "cmdline").read_bytes().split(b"\0")
            state = (entry / "stat").read_text().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if arguments[0].endswith(program.encode()) and folder.encode() in arguments:
            found.append((int(entry.name), state))
    return found


def watch_collector(folder):
    """Whether a collector was still running for folder, and whether it was
    reaped (gone, not a zombie) once it ended on its own."""
    running = [pid for pid, state in processes_running("gorv.exe", folder) if state != "Z"]
    deadline = time.monotonic() + 30
    while processes_running("gorv.exe", folder) and time.monotonic() < deadline:
        time.sleep(0.05)
    return bool(running), not processes_running("gorv.exe", folder)


def main():
    process_id, run_id, result_path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    env = zentrivox.Env(processID=process_id, runID=run_id)
    env.prune_seeds()
    env.set_parallel_coordination_parameters(0.05, 0.01)
    xs = [env.ordinal(0, 1000, p if process_id == 0 else 0) for p in P]
    objective = 1 - functools.reduce(operator.mul, [x == p for x, p in zip(xs, P)])

    result = {"first": env.minimize(objective, 20, 0), "status": int(env.get_status())}
    result["values"] = [x.get_value() for x in xs]
    result["second"] = env.minimize(objective, 0.3, -1)
    result["second_status"] = int(env.get_status())
    if process_id == 1:
        folder = os.path.join(os.environ["VektonPath"], "tmp", str(run_id), "VektonLS_1_2")
        result["collector_left_running"], result["collector_reaped"] = watch_collector(folder)
    env.end()
    pathlib.Path(result_path).write_text(json.dumps(result))


if __name__ == "__main__":
    main()
