"""A bounded, seeded run of random API calls with hostile arguments in a few
subprocesses (the calls are in api_fuzzer.py): every process reaches its
summary line (no signal, no hang, no exit on the way), every solve ends
within its time limit plus a generous margin, every variable stays inside its
domain, and every refused call raises a Python exception. A second run has
threads call at once in the wild mode, with progress output to a real file:
every thread reaches its summary line as well. A process that ends with the
documented fatal status must have written one of the documented texts of
structural misuse; any other text (an engine-consistency text) is a fault."""
import json
import os
import re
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
# The texts a user call can end the process with: terms of two environments
# in one operation, list lengths that do not match, the value of an empty
# handle, non-deterministic features of a user-defined stochastic term, and
# exhausted memory in the in-house containers.
DOCUMENTED_FATAL_TEXTS = [re.compile(pattern) for pattern in (
    r"[^\n]*(do not share the same environment|does not belong to the invoking environment"
    r"|do not belong to the same enviornment)[!.]\n",
    re.escape("Error in Env::Remove_categorical!\nVector sizes do not match\n"),
    re.escape("ScalProd operator on vectors that do not match in size!\n"),
    re.escape("Error in 'getValue()' - Term is empty.\n"),
    re.escape("Error in creation of user defined stochastic term!\nFeature terms must be deterministic\n"),
    r"[^\n]* \d+\nInsufficient Memory!\n",
)]
SUMMARY_PREFIX = "FUZZ SUMMARY "
EXCEPTIONS = {"PyExp", "TypeError", "OverflowError", "ValueError"}
WILD_SEEDS = [25, 1025]
WILD_CALLS = 10000
THREADS = 3


def ending_fault(seed, returncode, output):
    """What is wrong with how a fuzzer process ended, or None."""
    if returncode == 0:
        return None
    if returncode == DOCUMENTED_EXIT:
        documented = any(text.search(output[-4000:]) for text in DOCUMENTED_FATAL_TEXTS)
        kind = "a documented fatal exit the fuzzer must avoid" if documented else "an undocumented fatal exit"
        return f"seed {seed}: {kind} before its summary\n{output[-2000:]}"
    return f"seed {seed}: exit status {returncode}\n{output[-2000:]}"


def test_documented_fatal_texts_are_told_from_consistency_texts():
    assert ending_fault(1, 0, "") is None
    for text in ["Binary operator on terms that do not share the same environment!\n",
                 "Created operator on two terms that do not belong to the same enviornment.\n",
                 "Error in Env::Remove_categorical!\nVector sizes do not match\n"]:
        assert "a documented fatal exit" in ending_fault(1, DOCUMENTED_EXIT, "progress\n" + text)
    for text in ["Error in TermWrapper: Terms execute differing numbers of scenarios\n", "No scenario terms!\n",
                 "TERMWRAPPER SWITCH REACHES CASE IT CANNOT!\n"]:
        assert "an undocumented fatal exit" in ending_fault(1, DOCUMENTED_EXIT, "progress\n" + text)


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
            fault = ending_fault(seed, process.returncode, out + err)
            assert fault is None, fault
            line = next((line for line in out.splitlines() if line.startswith(SUMMARY_PREFIX)), None)
            assert line is not None, f"seed {seed}: no summary line\n{out[-2000:]}{err[-2000:]}"
            summaries.append(json.loads(line[len(SUMMARY_PREFIX):]))
    finally:
        for process in runs:
            if process.poll() is None:
                process.kill()
                process.wait()
    assert len(summaries) == len(SEEDS)
    # The documented misuses made in children end with the documented status and texts only.
    fatal = [entry for summary in summaries for entry in summary["fatal"]]
    assert fatal
    for code, text in fatal:
        assert ending_fault(0, code, text).startswith("seed 0: a documented fatal exit"), text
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
            fault = ending_fault(seed, process.returncode, text)
            assert fault is None, fault
            assert text.count(SUMMARY_PREFIX) == THREADS, f"seed {seed}: a thread missed its summary\n{text[-2000:]}"
    finally:
        for _, _, out, process in runs:
            if process.poll() is None:
                process.kill()
                process.wait()
            out.close()
