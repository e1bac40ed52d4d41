"""Random calls of the module's API with hostile arguments, for
test_api_fuzz.py. Run as `python api_fuzzer.py SEED CALLS FOLDER`: makes
CALLS seeded random calls, catches what they raise and prints one JSON line
with what it saw, after SUMMARY; now and then a documented structural misuse
runs in a forked child, whose exit status and text the line lists. In a
stochastic environment the calls also
draw random data, combine it and aggregate it over the futures. A signal, a
hang or an exit the module does not document shows in the exit status or the
missing line.

`python api_fuzzer.py SEED CALLS FOLDER THREADS` runs THREADS such callers at
once, each on environments of its own, in the wild mode: they also set
progress reports, make instances without their constructors, and build terms
whose evaluators act while the engine calls them (make variables, terms and
constraints, end or solve environments, raise). It prints one SUMMARY line
per thread."""
import json
import math
import operator
import os
import random
import struct
import sys
import threading
import time

import zentrivox
from signature_calls import SignatureCaller
from zentrivox import Env, Term

NUMBERS = [0, 1, -1, 2, 0.5, -2.5, 3.7, 1e-300, 1e-9, 1e300, -1e300, 1e308, -1e308, math.nan, math.inf, -math.inf,
           2**31, 2**63 - 1, -2**63, 2**63, 2**70, True, False]
OTHERS = [None, "x", "", [], [1, 2], [1.5, math.nan], (3,), {}, object()]
SUMMARY = "FUZZ SUMMARY "
TIME_LIMITS = [0, 0.001, 0.005, 0.01, -1, math.nan, -math.inf, 1e-9]
UNARY = ["exp", "log", "sqrt", "sqr", "sin", "cos", "abs", "max_0", "min_0", "floor", "ceil", "round", "trunc",
         "norm_cdf", "probit"]
BINARY = ["power", "div", "round_div", "round_mod", "eucl", "power_round_exp", "leq", "lt", "geq", "gt", "eq",
          "neq"]
ENFORCE = ["enforce_leq", "enforce_geq", "enforce_eq", "enforce_lt", "enforce_gt", "enforce_neq"]
# Operators with the term on either side.
OPERATORS = [operator.add, operator.sub, operator.mul, operator.truediv, operator.xor, operator.neg, operator.lt,
             operator.le, operator.gt, operator.ge, operator.eq, operator.ne, operator.and_, operator.or_,
             operator.invert, operator.pow, abs]
# Every class of the module, for instances made without their constructor.
BOUND_CLASSES = [value for value in vars(zentrivox).values()
                 if isinstance(value, type) and type(value).__name__ == "pybind11_type"]
REPORT_INTERVALS = [0.0, 0.002, 50]
# Random data of a stochastic environment, by the number of parameters drawn.
RANDOM_DATA = [("continuous_uniform", 2), ("discrete_uniform", 2), ("normal", 2), ("bernoulli", 1), ("binomial", 2),
               ("poisson", 2), ("gamma", 3), ("continuous_exponential", 3)]
# Aggregations over the futures of one term, and those that also take a level and a side.
SCENARIO_AGGREGATES = ["aggregate_mean", "aggregate_variance", "aggregate_stdev", "aggregate_min", "aggregate_max",
                       "aggregate_aav", "aggregate_rmsv", "aggregate_geometric_mean", "aggregate_sample_variance"]
SCENARIO_LEVELS = ["aggregate_cvar", "aggregate_quantile"]
# Futures of a new stochastic environment: few, so that the full evaluations of a solve stay short.
FUTURE_COUNTS = [1, 2, 7, 40, 300]
# Futures and speed set again while the model grows: counts below one, a NaN speed and arguments of the
# wrong type are refused; a speed outside [0, 1] still gives between 1 and 300 slots.
STOCHASTIC_SETTINGS = [(0, 0), (-1, 0.5), (-2**31, 0), (3, -1), (5, math.nan), (2, math.inf), (1e9, 0), ("x", 0),
                       (4, 0.5)]
# What the evaluators of the wild mode do now and then while they are called.
MEDDLING = ["make_variable", "make_structure", "make_term", "make_constraint", "end_env", "solve", "solve_aside",
            "raise_error", "use_unconstructed", "call"]


class FuzzError(Exception):
    """Raised on purpose by an evaluator of the wild mode."""


class Meddler(zentrivox.UserEvalTerm):
    """An evaluator that, while the engine calls it (when its term is built
    and during solves), lets its fuzzer act on the module."""

    def __init__(self, fuzzer):
        super().__init__()
        self.fuzzer = fuzzer

    def incremental(self):
        return self.fuzzer.random.random() < 0.3

    def evaluate(self, values):
        self.fuzzer.meddle()
        return sum(values)


def unconstructed(cls):
    """An instance of cls whose constructor never ran."""
    return cls.__new__(cls)


class Fuzzer:
    def __init__(self, seed, folder, wild=False):
        self.random = random.Random(seed)
        self.folder = folder
        self.wild = wild
        self.meddling = False  # an evaluator of this fuzzer is acting now
        self.env = None
        self.stochastic = False  # the environment draws random data over futures
        self.uncertain_terms = []  # its terms that depend on random data
        self.aggregates = []  # its aggregations over the futures
        self.terms = []
        self.own_terms_from = 0
        self.signature_calls = SignatureCaller(self)  # calls of any member by its signatures
        self.variables = []  # (term, low, high, allowed values or None)
        self.seen = {}
        self.solves = 0
        self.worst_overrun = 0.0
        self.outside = []
        self.fatal = []  # [exit status, end of the text] of each documented misuse made in a child

    def number(self):
        return self.random.choice(NUMBERS)

    def argument(self):
        roll = self.random.random()
        if roll < 0.45 and self.terms:
            return self.random.choice(self.terms)
        if roll < 0.85:
            return self.number()
        if roll < 0.9:
            return Term()
        if self.wild and roll < 0.92:
            return unconstructed(self.random.choice(BOUND_CLASSES))
        return self.random.choice(OTHERS)

    def term(self):
        return self.random.choice(self.terms) if self.terms and self.random.random() < 0.9 else self.argument()

    def new_env(self):
        # Terms of two live environments in one call end the process, as
        # documented, so the previous environment ends first.
        if self.env is not None:
            self.env.end()
        self.stochastic = self.random.random() < 0.15
        self.env = Env(self.stochastic)
        if self.stochastic:
            self.env.set_stochastic_parameters(self.random.choice(FUTURE_COUNTS), self.random.choice([0, 0.5, 1]))
        self.uncertain_terms, self.aggregates = [], []
        self.variables = []
        # Handles of an ended environment stay in play: using them must raise.
        self.terms = self.random.sample(self.terms, min(len(self.terms), 3))
        self.own_terms_from = len(self.terms)  # the terms of this environment follow

    def make_variable(self):
        kind = self.random.choice(["continuous", "ordinal", "categorical", "allowed"])
        low, high = self.number(), self.number()
        if self.random.random() < 0.6:
            low, high = self.random.uniform(-1e3, 1e3), self.random.uniform(-1e3, 1e3)
        arguments = [low, high]
        allowed = None
        if kind == "allowed":
            allowed = [self.random.randint(-5, 5) for _ in range(self.random.randint(0, 4))]
            arguments.append(allowed)
        if self.random.random() < 0.3:
            arguments.append(self.number())
        variable = getattr(self.env, "categorical" if kind == "allowed" else kind)(*arguments)
        self.terms.append(variable)
        if self.env.get_number_variables() > len(self.variables):
            self.variables.append((variable, kind, low, high, allowed))

    @staticmethod
    def inside(value, kind, low, high, allowed):
        low, high = float(low), float(high)  # as the module received them
        if kind == "continuous":
            return low <= value <= high
        if allowed is not None and value not in allowed:
            return False
        return value == round(value) and math.ceil(low) <= value <= math.floor(high)

    def solve(self):
        target = self.random.choice(self.aggregates) if self.aggregates and self.random.random() < 0.5 else self.term()
        limit = self.random.choice(TIME_LIMITS)
        arguments = [target, limit] + ([self.number()] if self.random.random() < 0.3 else [])
        start = time.monotonic()
        try:
            getattr(self.env, self.random.choice(["minimize", "maximize"]))(*arguments)
        finally:
            spent = time.monotonic() - start
            if not math.isnan(limit):
                self.worst_overrun = max(self.worst_overrun, spent - max(limit, 0))
            self.solves += 1
        for variable, *domain in self.variables:
            value = variable.get_value()
            if not self.inside(value, *domain):
                self.outside.append([value, *domain])

    def stored_solution(self):
        path = os.path.join(self.folder, "fuzz.sol")
        values = [self.random.choice([0.0, 1.0, -1.0, 2.5, 1e300, math.nan, math.inf])
                  for _ in range(self.random.randint(0, 6))]
        with open(path, "wb") as f:
            f.write(struct.pack(f"<{len(values)}d", *values))
        self.env.initialize_solution(path)

    def count(self, error):
        name = type(error).__name__
        self.seen[name] = self.seen.get(name, 0) + 1

    def make_structure(self):
        env, n = self.env, self.random.choice([1, 2, 3, 5, 0, -1])
        kind = self.random.choice(["permutation", "partition", "convex_combination"])
        if kind == "permutation":
            made = env.permutation(n).get_variables()
        elif kind == "partition":
            made = env.partition(self.random.choice([1, 2, 3]), n).get_variables()
        else:
            made = env.convex_combination(n).get_variables()
        self.terms.extend(made)

    def parameter(self):
        return self.random.uniform(0.1, 5) if self.random.random() < 0.7 else self.number()

    def uncertain(self):
        """Mostly a term of this environment that depends on random data."""
        return self.random.choice(self.uncertain_terms) if self.uncertain_terms and self.random.random() < 0.8 \
            else self.term()

    def stochastic_call(self):
        """Random data, sums and products over it, or an aggregation over the futures."""
        roll = self.random.random()
        if roll < 0.05:
            self.env.set_stochastic_parameters(*self.random.choice(STOCHASTIC_SETTINGS))
            return
        if roll < 0.3:
            name, count = self.random.choice(RANDOM_DATA)
            self.uncertain_terms.append(getattr(self.env, name)(*[self.parameter() for _ in range(count)]))
        elif roll < 0.6:
            inputs = [self.uncertain() if k % 2 else self.term() for k in range(self.random.randint(1, 6))]
            self.uncertain_terms.append(getattr(self.env, self.random.choice(["sum", "prod"]))(inputs))
        elif roll < 0.85:
            self.aggregates.append(getattr(self.env, self.random.choice(SCENARIO_AGGREGATES))(self.uncertain()))
        else:
            level = self.random.choice([0.1, 0.5, 0.9, 0, 1, -1, math.nan])
            self.aggregates.append(getattr(self.env, self.random.choice(SCENARIO_LEVELS))(
                self.uncertain(), level, self.random.random() < 0.5))
        self.terms.append((self.aggregates if roll >= 0.6 else self.uncertain_terms)[-1])

    def misuse(self):
        """One documented structural misuse, which ends the process."""
        env, kind = self.env, self.random.randrange(4)
        if kind == 0:
            env.remove_categorical([self.term()], [self.term(), self.term()], [1])
        elif kind == 1:
            env.scalar_product([self.term()] * 3)
        elif kind == 2:
            Term().get_value()
        else:
            other = Env()
            self.random.choice([operator.add, operator.mul, operator.lt])(self.term(), other.continuous(0, 1))

    def fatal_call(self):
        """A documented misuse in a forked child: the child ends with the
        documented status and text (kept for the summary), the run goes on."""
        sys.stdout.flush()
        sys.stderr.flush()
        read, write = os.pipe()
        pid = os.fork()
        if pid == 0:
            os.close(read)
            os.dup2(write, 1)
            os.dup2(write, 2)
            try:
                self.misuse()
            finally:
                os._exit(0)  # the misuse was refused without ending the process
        os.close(write)
        with os.fdopen(read, "rb") as child:
            text = child.read().decode(errors="replace")
        _, status = os.waitpid(pid, 0)
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            self.fatal.append([code, text[-300:]])

    def make_term(self):
        self.terms.append(getattr(self.env, self.random.choice(BINARY))(self.term(), self.argument()))

    def make_constraint(self):
        getattr(self.env, self.random.choice(ENFORCE))(self.term(), self.argument())

    def end_env(self):
        self.env.end()

    def solve_aside(self):
        aside = Env()
        x = aside.ordinal(0, 9, 4)
        aside.set_report(self.random.choice(REPORT_INTERVALS), [x], ["aside"])
        aside.minimize((x - 2) * (x - 2), self.random.choice([0, 0.002]))
        aside.end()

    def raise_error(self):
        raise FuzzError("raised by an evaluator")

    def use_unconstructed(self):
        cls = self.random.choice(BOUND_CLASSES)
        names = [name for name in vars(cls) if not name.startswith("__")] or ["__repr__"]
        getattr(unconstructed(cls), self.random.choice(names))()

    def meddle(self):
        """Now and then one action of MEDDLING, from inside an evaluator;
        what it raises leaves the evaluator a third of the time."""
        if self.meddling or self.random.random() >= 0.05:
            return
        self.meddling = True
        try:
            getattr(self, self.random.choice(MEDDLING))()
        except Exception as error:
            self.count(error)
            if self.random.random() < 0.3:
                raise
        finally:
            self.meddling = False

    def wild_call(self):
        env = self.env
        roll = self.random.random()
        if roll < 0.4:
            inputs = self.random.sample(self.terms, min(len(self.terms), self.random.randint(0, 3)))
            self.terms.append(env.user_defined_term(inputs, Meddler(self)))
        elif roll < 0.5:
            terms = [t for t in self.terms if isinstance(t, Term)][:3]
            env.set_report(self.random.choice(REPORT_INTERVALS), terms, [f"r{k}" for k in range(len(terms))])
        elif roll < 0.6:
            self.make_structure()
        elif roll < 0.8:
            self.use_unconstructed()
        else:
            self.solve()

    def call(self):
        if self.wild and self.random.random() < 0.25:
            self.wild_call()
            return
        if self.stochastic and self.random.random() < 0.3:
            self.stochastic_call()
            return
        if self.random.random() < 0.25:
            self.signature_calls.call()
            return
        env = self.env
        roll = self.random.random()
        if roll < 0.2:
            self.make_variable()
        elif roll < 0.3:
            # A list converts to a list of terms, which the operators below would repeat.
            converted = env.convert(self.argument())
            self.terms.extend(converted if isinstance(converted, list) else [converted])
        elif roll < 0.45:
            self.terms.append(getattr(env, self.random.choice(UNARY))(self.term()))
        elif roll < 0.6:
            self.terms.append(getattr(env, self.random.choice(BINARY))(self.term(), self.argument()))
        elif roll < 0.72:
            # A term on one side at least: Python's own power of two large
            # integers would run for good.
            function = self.random.choice(OPERATORS)
            term = self.random.choice(self.terms) if self.terms else Term()
            if function in (operator.neg, operator.invert, abs):
                result = function(term)
            else:
                sides = [term, self.argument()]
                self.random.shuffle(sides)
                result = function(*sides)
            if isinstance(result, Term):
                self.terms.append(result)
        elif roll < 0.77:
            getattr(env, self.random.choice(ENFORCE))(self.term(), self.argument())
        elif roll < 0.8:
            env.variable_priority(self.term(), self.term())
        elif roll < 0.82:
            env.variable_block(self.term(), self.term())
        elif roll < 0.84:
            # One rule per variable: lists of unequal length end the process.
            env.remove_categorical(self.term(), self.term(), self.argument())
        elif roll < 0.86:
            env.clean_solution(self.random.choice([0, 1, 3, -1, 2**31, 1.5]))
        elif roll < 0.88:
            env.seed(self.random.choice([0, 1, 12177, -1, 2**31, 2**40]))
        elif roll < 0.9:
            self.stored_solution()
        elif roll < 0.92:
            env.write_solution(os.path.join(self.folder, "written.sol"))
        elif roll < 0.94:
            terms = [t for t in self.terms if isinstance(t, Term)]
            if terms:
                self.random.choice(terms).get_value()
        elif roll < 0.95:
            self.new_env()
        elif roll < 0.955 and not self.wild:
            self.fatal_call()
        else:
            self.solve()

    def run(self, calls):
        self.new_env()
        for _ in range(calls):
            try:
                self.call()
            except Exception as error:
                self.count(error)
        print(SUMMARY + json.dumps({"calls": calls, "solves": self.solves, "raised": self.seen,
                          "worst_overrun": self.worst_overrun, "outside": self.outside[:5],
                          "fatal": self.fatal}))


def run_in_threads(seed, calls, folder, count):
    fuzzers = [Fuzzer(seed * 10 + k, folder, wild=True) for k in range(count)]
    threads = [threading.Thread(target=fuzzer.run, args=(calls,)) for fuzzer in fuzzers]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


if __name__ == "__main__":
    if len(sys.argv) > 4:
        run_in_threads(int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], int(sys.argv[4]))
    else:
        Fuzzer(int(sys.argv[1]), sys.argv[3]).run(int(sys.argv[2]))
