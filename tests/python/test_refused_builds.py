"""A model-building call that fails, out of memory or in a user callback,
leaves the environment as it was: nothing of it stays, its memory is given
back, the next variable and solve are right, and undoing costs about what
building cost. Each case runs in its own interpreter, under an address-space
limit where it exhausts memory, with a timeout against hangs."""
import subprocess
import sys
import textwrap

import pytest

# Builds x and y, then a failing call in a deterministic or a stochastic
# environment; prints what a fresh environment without the call must match.
SCRIPT = textwrap.dedent("""
    import ctypes, resource, sys, zentrivox

    def rss():
        ctypes.CDLL("libc.so.6").malloc_trim(0)  # freed heap blocks back to the system
        return int(open("/proc/self/status").read().split("VmRSS:")[1].split()[0]) * 1024

    def model(stochastic):
        e = zentrivox.Env(stochastic)
        if stochastic:
            e.set_stochastic_parameters(6, 0)
        e.seed(5)
        return e, e.continuous(0, 2), e.ordinal(0, 4, 1)

    def shape(e):
        return (e.get_number_variables(), e.get_number_constraints())

    def solved(e, x, y):
        # A fresh variable, a constraint and a solve after the refused call.
        z = e.continuous(0, 1)
        e.enforce_leq(x + y, 5)
        best = e.maximize(x + y + z, 0.3)
        return (round(best, 3), shape(e))

    @PRELUDE@
    stochastic = @STOCHASTIC@
    e, x, y = model(stochastic)
    before, used = shape(e), rss()
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    if @LIMIT@:
        resource.setrlimit(resource.RLIMIT_AS, (@LIMIT@, hard))
    try:
        @CALL@
        print("built")
    except (MemoryError, ValueError, zentrivox.PyExp) as error:
        print("refused", type(error).__name__)
    resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
    print("unchanged", shape(e) == before)
    print("kept MiB", max(0, rss() - used) >> 20)
    f, fx, fy = model(stochastic)
    print("solve", solved(e, x, y) == solved(f, fx, fy))
    e.end()
    f.end()
    print("ended")
""")

GIB = 1 << 30


class DocumentedExit(Exception):
    """The process ended with the fatal exit of an in-house list out of memory."""


# A sampler of @DIMENSION@ outputs raising at its @FAIL@-th call.
SAMPLER = textwrap.dedent("""
    class Sampler(zentrivox.UserStochVector):
        calls = 0
        def sample_n(self, features, n):
            Sampler.calls += 1
            if Sampler.calls == @FAIL@:
                raise ValueError("sampler fails")
            return [[float(c) for c in range(@DIMENSION@)] for _ in range(n)]
""")


def run(call, limit=GIB, stochastic=False, prelude="", timeout=180):
    script = SCRIPT.replace("@STOCHASTIC@", str(stochastic)).replace("@LIMIT@", str(limit))
    script = script.replace("@CALL@", call).replace("@PRELUDE@", prelude)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=timeout)
    if done.returncode == 231 and done.stderr.endswith("Insufficient Memory!\n"):
        raise DocumentedExit(done.stderr)
    assert done.returncode == 0, done.stderr[-2000:]
    lines = dict(line.split(" ", 1) for line in done.stdout.splitlines() if " " in line)
    return lines, done.stdout


@pytest.mark.parametrize("call, stochastic", [
    ("e.convex_combination(10**8)", False),
    ("e.convex_combination(10**8)", True),
    ("e.permutation(10**7)", False),
    ("e.permutation(10**7)", True),
    ("e.partition(3, 10**8)", False),
    ("e.packing(3, 10**8)", True),
    ("e.user_defined_stochastic_vector([x], Sampler(), 10**8)", True),
], ids=["combination", "combination, stochastic", "permutation", "permutation, stochastic", "partition",
        "packing, stochastic", "stochastic vector"])
def test_a_build_out_of_memory_leaves_the_environment_as_it_was(call, stochastic):
    prelude = SAMPLER.replace("@FAIL@", "0").replace("@DIMENSION@", "1")
    # Which allocation meets the limit first depends on the memory layout.
    # When it is an in-house list that cannot grow (a dependents list), the
    # process ends with its documented exit; another limit then makes an
    # ordinary allocation fail first.
    for limit in (GIB, 3 * GIB // 4, 3 * GIB // 2):
        try:
            lines, out = run(call, limit=limit, stochastic=stochastic, prelude=prelude)
            break
        except DocumentedExit:
            continue
    else:
        pytest.fail("every limit ended the process in an in-house list")
    assert lines["refused"] == "MemoryError", out
    assert lines["unchanged"] == "True", out
    assert int(lines["kept"].split()[1]) < 64, out
    assert lines["solve"] == "True", out
    assert "ended" in out


def test_a_permutation_takes_memory_linear_in_its_size():
    # Its position lists alone would take 6.4 GB if each were held in full.
    lines, out = run("e.permutation(20000)", limit=GIB // 2)
    assert "built" in out
    assert "ended" in out


# Times a successful and a failed build of the same stochastic vector, each
# in a fresh environment, on the process's CPU clock (the time other
# processes take meanwhile is none of their work), and checks that the
# failed one changed nothing.
TIMED_VECTOR = textwrap.dedent("""
    import time, zentrivox
    @PRELUDE@
    def timed(fail):
        e = zentrivox.Env(True)
        e.set_stochastic_parameters(6, 0)
        x = e.continuous(0, 1)
        Sampler.calls, Sampler.fail = 0, fail
        start = time.process_time()
        try:
            e.user_defined_stochastic_vector([x], Sampler(), @DIMENSION@)
        except ValueError:
            assert e.get_number_variables() == 1
            assert e.maximize(x, 0.1) > 0.99
        seconds = time.process_time() - start
        e.end()
        return seconds
    built = timed(0)
    print(built, timed(@FAIL@))
""")


@pytest.mark.parametrize("fail", [1, 2], ids=["environment's sampling", "scenario copy's sampling"])
def test_a_failed_stochastic_vector_is_undone_in_about_its_build_time(fail):
    # 20000 outputs build in a fraction of a second; an undo of quadratic
    # cost took tens of seconds.
    dimension = 20000
    sampler = SAMPLER.replace("== @FAIL@", "== Sampler.fail").replace("@DIMENSION@", str(dimension))
    script = TIMED_VECTOR.replace("@PRELUDE@", sampler).replace("@DIMENSION@", str(dimension))
    done = subprocess.run([sys.executable, "-c", script.replace("@FAIL@", str(fail))], capture_output=True,
                          text=True, timeout=120)
    assert done.returncode == 0, done.stderr[-2000:]
    built, undone = map(float, done.stdout.split())
    assert undone < 5 * built + 2.0, done.stdout
