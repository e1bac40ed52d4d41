"""Calls of any method of the module's classes with arguments of the types
its signatures name, for api_fuzzer.py: the overloads are read from each
method's docstring, one is picked, and each parameter gets a value of its
type (terms, numbers, nested lists, conditions, partitions, canvases ...)
from the fuzzer's pools, now and then a hostile one instead."""
import re

import zentrivox

# Members not called this way: the solves (their time limits come from the
# fuzzer's own table), ending, files, coordination and progress output; and
# scalar_product and remove_categorical, which end the process on lists of
# unequal length, as documented, as most generated calls would have them.
SKIPPED = {"minimize", "maximize", "multi_objective", "end", "write_solution", "initialize_solution", "set_parameters",
           "get_parameters", "set_default_parameters", "set_parallel_coordination_parameters", "set_report",
           "scalar_product", "remove_categorical"}
SIGNATURE = re.compile(r"^(?:\d+\. )?(\w+)\((.*)\) -> (.+)$")
SMALL_INTS = [0, 1, 2, 3, 5, 1, 2, -1]
# Out of range, or large enough to make sizable structures without costing seconds.
HOSTILE_INTS = [-2**31, 2**31, 2**63, -7, 64]


def split_top(text):
    """The comma-separated parts of text outside brackets."""
    parts, depth, start = [], 0, 0
    for k, c in enumerate(text):
        depth += c == "["
        depth -= c == "]"
        if c == "," and depth == 0:
            parts.append(text[start:k])
            start = k + 1
    parts.append(text[start:])
    return [p.strip() for p in parts if p.strip()]


def overloads(function):
    """The parameter types of each overload, without self; a default marks a parameter that may be left out."""
    found = []
    for line in (function.__doc__ or "").splitlines():
        match = SIGNATURE.match(line.strip())
        if not match:
            continue
        parameters = []
        for part in split_top(match.group(2)):
            if part.startswith("self") or ":" not in part:
                continue
            kind, _, default = part.split(":", 1)[1].partition("=")
            parameters.append((kind.strip().replace("zentrivox.", ""), bool(default)))
        found.append(parameters)
    return found


class SignatureCaller:
    """Calls methods of the fuzzer's objects with generated arguments."""

    def __init__(self, fuzzer):
        self.fuzzer = fuzzer
        self.random = fuzzer.random
        self.objects = {}  # class name -> instances the calls made
        self.signatures = {}  # (class, member) -> overloads
        self.names = {}  # class -> the members called this way

    def members(self, cls):
        """The public methods of cls that may be called this way."""
        if cls not in self.names:
            self.names[cls] = [name for name in vars(cls) if not name.startswith("_") and name not in SKIPPED
                               and callable(getattr(cls, name))]
        return self.names[cls]

    def value(self, kind, depth=0):
        """An argument of the type named `kind`, at `depth` lists deep."""
        fuzzer, random = self.fuzzer, self.random
        if depth == 0 and random.random() < 0.02:
            # Anything at all, never inside a list: a handle of an ended
            # environment or an empty one in a list of terms ends the process
            # where that is documented.
            return fuzzer.argument()
        if kind.startswith("list[") and kind.endswith("]"):
            inner = kind[5:-1]
            length = random.choice([0, 1, 2, 3, 3, 4]) if depth < 2 else random.choice([1, 2])
            return [self.value(inner, depth + 1) for _ in range(length)]
        if kind == "Term":
            own = fuzzer.terms[fuzzer.own_terms_from:]
            return self.live(random.choice(own)) if own and random.random() < 0.95 else self.fresh_term()
        if kind == "float":
            return random.uniform(-10, 10) if random.random() < 0.6 else fuzzer.number()
        if kind == "int":
            return random.choice(SMALL_INTS) if random.random() < 0.9 else random.choice(HOSTILE_INTS)
        if kind == "bool":
            return random.random() < 0.5
        if kind == "str":
            return random.choice(["", "x", "name", "a b", "\u00e9"])
        if kind == "Env":
            return fuzzer.env
        pool = self.objects.get(kind)
        if pool and random.random() < 0.9:
            return random.choice(pool)
        return None

    def fresh_term(self):
        """A constant or a new variable of the environment."""
        env = self.fuzzer.env
        return env.convert(self.random.uniform(-5, 5)) if self.random.random() < 0.5 else env.continuous(-5, 5)

    def live(self, term):
        """The term, or a fresh one where it is empty or of an ended environment
        (in a list of terms such a handle ends the process, as documented).
        Other objects among the fuzzer's terms (constraints) pass as they are."""
        if not isinstance(term, zentrivox.Term):
            return term
        try:
            term.is_deterministic()
            return term
        except zentrivox.PyExp:
            return self.fresh_term()

    def keep(self, result):
        """Keeps a call's terms among the fuzzer's terms, and its other objects in the pools."""
        if isinstance(result, zentrivox.Term):
            self.fuzzer.terms.append(result)
        elif isinstance(result, list):
            for item in result[:50]:
                self.keep(item)
        elif type(type(result)).__name__ == "pybind11_type":
            pool = self.objects.setdefault(type(result).__name__, [])
            pool.append(result)
            del pool[:-20]

    def call(self):
        """One call of a member of the environment, of a kept object or of a term."""
        random = self.random
        roll = random.random()
        if roll < 0.6 or not (self.objects or self.fuzzer.terms):
            target = self.fuzzer.env
        elif roll < 0.85 and self.objects:
            target = random.choice(random.choice(list(self.objects.values())))
        else:
            own = self.fuzzer.terms[self.fuzzer.own_terms_from:]
            target = random.choice(own) if own else self.fuzzer.env
        cls = type(target)
        names = self.members(cls)
        if not names:
            return
        name = random.choice(names)
        key = (cls, name)
        if key not in self.signatures:
            self.signatures[key] = overloads(getattr(cls, name))
        forms = self.signatures[key]
        parameters = random.choice(forms) if forms else []
        arguments = []
        for kind, optional in parameters:
            if optional and random.random() < 0.3:
                break
            arguments.append(self.value(kind))
        self.keep(getattr(target, name)(*arguments))
