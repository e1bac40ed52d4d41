"""Calls made while a solve of the same environment runs, from one of its
callbacks or from another thread (which runs while a callback runs Python
code): the search holds one record per decision variable, so members that
add variables are refused and change nothing; ending or solving the
environment is refused; what the search reads afresh at every move is
accepted. Each case runs in a fresh interpreter."""
import textwrap

import pytest

from conftest import run_script

# The model: x in 0..10 from 7, objective (x - 3)^2 computed by a callback
# that makes the call at its 20th evaluation (inside the search).
PRELUDE = """
import threading
import zentrivox as z
e = z.Env()
x = e.ordinal(0, 10, 7)
y = e.categorical(0, 4, 1)
outcome = []

def attempt():
    try:
        CALL
    except Exception as error:
        outcome.append(f"{type(error).__name__}: {error}")
    else:
        outcome.append("accepted")

def from_thread():
    helper = threading.Thread(target=attempt)
    helper.start()
    helper.join()

class Meddling(z.UserEvalTerm):
    calls = 0
    def incremental(self):
        return False
    def evaluate(self, values):
        Meddling.calls += 1
        if Meddling.calls == 20:
            MEDDLE()
        return (values[0] - 3) ** 2
"""

SOLVE = """
before = e.get_number_variables()
result = e.minimize(e.user_defined_term([x], Meddling()), 0.3)
print(repr(outcome[0]), e.get_number_variables() - before, result, x.get_value())
attempt()
print(outcome[1], e.get_number_variables() > before)
"""

VARIABLE_CALLS = [
    "e.continuous(0, 1)", "e.continuous(0, 1, 0.5)", "e.ordinal(0, 3)", "e.ordinal(0, 3, 1)", "e.categorical(0, 3)",
    "e.categorical(0, 3, 1)", "e.categorical(0, 3, [1, 2])", "e.categorical(0, 3, [1, 2], 2)", "e.partition(2, 3)",
    "e.partition(2, 3, [0, 1, 0])", "e.packing(2, 3)", "e.packing(2, 3, [0, 1, 2])", "e.permutation(4)",
    "e.permutation([2, 0, 1])", "e.convex_combination(3)", "e.convex_combination([0.5, 0.5])",
]
CALLERS = {"callback": "attempt", "thread": "from_thread"}


def solve_meddled(call, caller):
    script = PRELUDE.replace("CALL", call).replace("MEDDLE", CALLERS[caller]) + SOLVE
    done = run_script(script)
    assert done.returncode == 0, done.stderr
    return done.stdout.splitlines()


@pytest.mark.parametrize("caller", CALLERS)
@pytest.mark.parametrize("call", VARIABLE_CALLS)
def test_a_new_variable_during_the_solve_is_refused_and_allowed_after_it(call, caller):
    during, after = solve_meddled(call, caller)
    refused = "PyExp: Decision variables cannot be added while the environment is being solved!\n"
    assert during == f"{refused!r} 0 0.0 3.0"
    assert after == "accepted True"


@pytest.mark.parametrize("caller", CALLERS)
@pytest.mark.parametrize("call", ["e.end()", "e.minimize(x, 0.01)",
                                  "e.multi_objective([x], [1.0], [0.0], [False], 0.01)"])
def test_ending_or_solving_the_environment_during_its_solve_is_refused(call, caller):
    script = PRELUDE.replace("CALL", call).replace("MEDDLE", CALLERS[caller]) + textwrap.dedent("""
        result = e.minimize(e.user_defined_term([x], Meddling()), 0.3)
        print(repr(outcome[0]), result)
    """)
    done = run_script(script)
    assert done.returncode == 0, done.stderr
    refused = "PyExp: An environment cannot be ended or solved while it is being solved!\n"
    assert done.stdout == f"{refused!r} 0.0\n"


@pytest.mark.parametrize("caller", CALLERS)
@pytest.mark.parametrize("call", [
    "e.variable_priority(x, e.convert(2.0))",
    "e.variable_block(y, e.convert(True))",
    "e.remove_categorical(e.convert(False), y, 2)",
    "e.enforce_leq(x, 9)",
    "e.sum([x, y]) * 2",
])
def test_what_the_search_reads_afresh_is_accepted_during_the_solve(call, caller):
    during, after = solve_meddled(call, caller)
    assert during == "'accepted' 0 0.0 3.0"
    assert after == "accepted False"


# A term's construction runs its evaluator once; what that evaluator built in
# the same environment would join the construction and be deleted under the
# handles it kept if the construction then failed.
BUILD_FROM_CONSTRUCTION = """
import zentrivox as z
e = z.Env()
x = e.continuous(0, 1, 0.5)
outcome = []

class Building(z.UserEvalTerm):
    def incremental(self):
        return False
    def evaluate(self, values):
        if not outcome:
            try:
                outcome.append(e.convert(5) + x)
            except z.PyExp as error:
                outcome.append(str(error))
            if RAISE:
                raise ValueError("after building")
        return values[0]

try:
    t = e.user_defined_term([x], Building())
    made = t.get_value()
except ValueError as error:
    made = str(error)
print(repr(outcome[0]), made, e.get_number_variables(), e.maximize(x, 0.2))
e.end()
"""


@pytest.mark.parametrize("fails", [True, False], ids=["construction fails", "construction succeeds"])
def test_building_from_an_evaluator_that_a_construction_runs_is_refused(fails):
    done = run_script(BUILD_FROM_CONSTRUCTION.replace("RAISE", str(fails)), MALLOC_PERTURB_="85")
    assert done.returncode == 0, done.stderr
    refused = "The model cannot be changed from a callback while one of its terms is being built!\n"
    made = "after building" if fails else "0.5"
    assert done.stdout == f"{refused!r} {made} 1 1.0\n"
