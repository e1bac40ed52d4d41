"""A bounded, seeded run of random API calls with hostile arguments in a few
subprocesses (the calls are in api_fuzzer.py): no process ends by a signal or
hangs, every solve ends within its time limit plus a generous margin, every
variable stays inside its domain, and every refused call raises a Python
exception. A second run has threads call at once in the wild mode, with
progress output to a real file: no signal and no hang."""
import json
import os
import subprocess
import sys

FUZZER = os.path.join(os.path.dirname(__file__), "api_fuzzer.py")
SEEDS = [15, 1015, 2015, 3015]
CALLS = 2000
# A solve may end later than its limit by the time of one evaluation; this
# margin also absorbs a loaded machine.
SOLVE_MARGIN = 5.0
# Exit status of the documented fatal exits (999 as the operating system reports it).
DOCUMENTED_EXIT = 231
SUMMARY_PREFIX = "FUZZ SUMMARY "
EXCEPTIONS = {"PyExp", "TypeError", "OverflowError", "ValueError"}
WILD_SEEDS = [25, 1025]
WILD_CALLS = 10000
THREADS = 3


def test_random_calls_with_hostile_arguments(tmp_path):
    runs = []
    for seed in SEEDS:
        folder = tmp_path / str(seed)
        folder.mkdir()
        runs.append(subprocess.Popen([sys.executable, FUZZER, str(seed), str(CALLS), str(folder)],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True))
    summaries = []
    try:
        for seed, process in zip(SEEDS, runs):
            out, err = process.communicate(timeout=120)
            assert process.returncode in (0, DOCUMENTED_EXIT), f"seed {seed}: {process.returncode}\n{err[-2000:]}"
            if process.returncode == 0:
                line = next(line for line in out.splitlines() if line.startswith(SUMMARY_PREFIX))
                summaries.append(json.loads(line[len(SUMMARY_PREFIX):]))
    finally:
        for process in runs:
            if process.poll() is None:
                process.kill()
                process.wait()
    assert summaries
    for summary in summaries:
        assert summary["outside"] == []
        assert summary["worst_overrun"] <= SOLVE_MARGIN
        assert set(summary["raised"]) <= EXCEPTIONS
        assert summary["solves"] > 0


def test_threads_calling_at_once_with_callbacks_that_act(tmp_path):
    runs = []
    for seed in WILD_SEEDS:
        folder = tmp_path / str(seed)
        folder.mkdir()
        # A real file, not a pipe: how a script's output usually ends up.
        out = open(folder / "out.txt", "w")
        runs.append((seed, folder, out, subprocess.Popen(
            [sys.executable, FUZZER, str(seed), str(WILD_CALLS), str(folder), str(THREADS)],
            stdout=out, stderr=subprocess.STDOUT)))
    try:
        for seed, folder, out, process in runs:
            process.wait(timeout=120)
            out.close()
            text = (folder / "out.txt").read_text(errors="replace")
            assert process.returncode in (0, DOCUMENTED_EXIT), f"seed {seed}: {process.returncode}\n{text[-2000:]}"
            if process.returncode == 0:
                assert text.count(SUMMARY_PREFIX) == THREADS
    finally:
        for _, _, out, process in runs:
            if process.poll() is None:
                process.kill()
                process.wait()
            out.close()
