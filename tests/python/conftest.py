import ctypes
import importlib.util
import os
import pathlib
import subprocess
import sys

import pytest

import zentrivox

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"


def load_example(name):
    """The module of examples/<name>.py, loaded without running its main."""
    spec = importlib.util.spec_from_file_location(name, EXAMPLES / f"{name}.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def count_evaluations(env, seconds, full_seconds=0):
    """Makes env's solves measure their time by counting the evaluations of
    their search target, `seconds` each (those over every future
    `full_seconds` where longer), instead of reading the clock: a seeded
    solve then takes the same steps on any machine and load."""
    hook = ctypes.PyDLL(zentrivox.__file__).zentrivox_count_evaluations
    hook.argtypes = [ctypes.py_object, ctypes.c_double, ctypes.c_double]
    hook.restype = ctypes.c_bool
    assert hook(env, seconds, full_seconds)


@pytest.fixture
def env():
    environment = zentrivox.Env()
    yield environment
    environment.end()


@pytest.fixture
def senv(request):
    """A stochastic environment set up by the test module's
    STOCHASTIC = (number of futures, speed, seed)."""
    futures, speed, seed = request.module.STOCHASTIC
    environment = zentrivox.Env(True)
    environment.set_stochastic_parameters(futures, speed)
    environment.seed(seed)
    yield environment
    environment.end()


class Column(zentrivox.UserDistribution):
    """Random data of given values: future j takes values[j]."""

    def __init__(self, values):
        super().__init__()
        self.values = values

    def sample_n(self, n):
        return self.values[:n]


class Observer(zentrivox.UserEvalTerm):
    """A user term that records every set of values it is evaluated with and reads 0."""

    def __init__(self):
        super().__init__()
        self.seen = []

    def incremental(self):
        return False

    def evaluate(self, values):
        self.seen.append(values)
        return 0.0


def is_integer_kind(term):
    """True when the term's value is a 64-bit integer: integer sums wrap
    around at 2**63, double sums do not."""
    probe = term - term + 2**62 + 2**62
    return probe.get_value() < 0


def assert_ends_the_process(call, text):
    """Runs `call` in a fresh interpreter holding two environments (env with
    x, other with foreign) and checks that it ends the process with exit
    code 231, `text` on stderr and nothing after it."""
    script = "\n".join([
        "import zentrivox",
        "env, other = zentrivox.Env(), zentrivox.Env()",
        "x, foreign = env.convert(1.0), other.convert(2.0)",
        call,
        "print('not reached')",
    ])
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert done.returncode == 231
    assert done.stderr == text
    assert done.stdout == ""


def run_script(script, timeout=60, **variables):
    """Runs the script in a fresh interpreter, with `variables` added to its
    environment, and returns the finished process: a crash shows in its
    return code and a hang raises subprocess.TimeoutExpired, so neither can
    take the test run down."""
    environment = dict(os.environ, **variables)
    return subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=timeout,
                          env=environment)


def value_or_none(term):
    """The term's value, or None when it has none (reading it raises)."""
    try:
        return term.get_value()
    except zentrivox.PyExp as error:
        assert "undefined" in str(error)
        return None
