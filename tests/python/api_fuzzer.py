"""Random calls of the module's API with hostile arguments, for
test_api_fuzz.py. Run as `python api_fuzzer.py SEED CALLS FOLDER`: makes
CALLS seeded random calls, catches what they raise and prints one JSON line
with what it saw, after SUMMARY. A signal, a hang or an exit the module does not document
shows in the exit status or the missing line."""
import json
import math
import operator
import os
import random
import struct
import sys
import time

import zentrivox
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


class Fuzzer:
    def __init__(self, seed, folder):
        self.random = random.Random(seed)
        self.folder = folder
        self.env = None
        self.terms = []
        self.variables = []  # (term, low, high, allowed values or None)
        self.seen = {}
        self.solves = 0
        self.worst_overrun = 0.0
        self.outside = []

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
        return self.random.choice(OTHERS)

    def term(self):
        return self.random.choice(self.terms) if self.terms and self.random.random() < 0.9 else self.argument()

    def new_env(self):
        # Terms of two live environments in one call end the process, as
        # documented, so the previous environment ends first.
        if self.env is not None:
            self.env.end()
        self.env = Env(self.random.random() < 0.15)
        self.variables = []
        # Handles of an ended environment stay in play: using them must raise.
        self.terms = self.random.sample(self.terms, min(len(self.terms), 3))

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
        target = self.term()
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

    def call(self):
        env = self.env
        roll = self.random.random()
        if roll < 0.2:
            self.make_variable()
        elif roll < 0.3:
            self.terms.append(env.convert(self.argument()))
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
        else:
            self.solve()

    def run(self, calls):
        self.new_env()
        for _ in range(calls):
            try:
                self.call()
            except Exception as error:
                name = type(error).__name__
                self.seen[name] = self.seen.get(name, 0) + 1
        print(SUMMARY + json.dumps({"calls": calls, "solves": self.solves, "raised": self.seen,
                          "worst_overrun": self.worst_overrun, "outside": self.outside[:5]}))


if __name__ == "__main__":
    Fuzzer(int(sys.argv[1]), sys.argv[3]).run(int(sys.argv[2]))
