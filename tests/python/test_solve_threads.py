"""Solves of different environments at the same time (in threads, or one
inside another's callback) with progress output: the output redirection is
one state of the process, so no interleaving of their starts and ends leaves
the standard output on a freed buffer. Each case runs in a fresh interpreter
whose standard output is a real file, where a broken redirection crashes at
the latest when the process flushes it at exit."""
import textwrap

import pytest

from conftest import run_script

PRELUDE = """
import io
import os
import sys
import threading
out = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
os.dup2(out, 1)
import zentrivox as z

def model(name):
    e = z.Env()
    x = e.ordinal(0, 10)
    y = e.continuous(0, 10)
    e.set_report(0.0, [x], [name])
    return e, (x - 3) * (x - 3) + (y - 7) * (y - 7)

def solve(name):
    e, target = model(name)
    e.minimize(target, 0.5, lowerBound=-1.0)
    e.end()

def in_threads(count):
    threads = [threading.Thread(target=solve, args=(f"t{k}",)) for k in range(count)]
    [t.start() for t in threads]
    [t.join() for t in threads]
"""

# After the solves: text a call prints natively goes to the process's output
# again, and a new solve reports to whatever sys.stdout is then.
EPILOGUE = """
sys.stdout.flush()
z.Env().get_parameters()
captured = io.StringIO()
sys.stdout = captured
solve("later")
sys.stdout = sys.__stdout__
print("DONE", "later = " in captured.getvalue())
"""

NESTED = """
class Nesting(z.UserEvalTerm):
    calls = 0
    def incremental(self):
        return False
    def evaluate(self, values):
        Nesting.calls += 1
        if Nesting.calls == 20:
            solve("inner")
        return values[0]
e, target = model("outer")
e.minimize(e.user_defined_term([target], Nesting()), 1.5)
"""

SCENARIOS = {
    "two threads": ("in_threads(2)", ["t0 = ", "t1 = "]),
    "three threads": ("in_threads(3)", ["t0 = ", "t1 = ", "t2 = "]),
    "a solve inside another's callback": (NESTED, ["outer = ", "inner = "]),
}


@pytest.mark.parametrize("scenario", SCENARIOS)
def test_overlapping_solves_report_and_leave_the_output_working(scenario, tmp_path):
    solves, names = SCENARIOS[scenario]
    path = tmp_path / "out.txt"
    script = PRELUDE + textwrap.dedent(solves) + EPILOGUE
    done = run_script(script.replace("sys.argv[1]", repr(str(path))), timeout=120)
    assert done.returncode == 0, done.stderr
    text = path.read_text()
    assert all(name in text for name in names)
    assert "later = " not in text
    # get_parameters' listing, written natively, then the final line.
    assert "23:0(-100,1) " in text
    assert text.endswith("DONE True\n")
