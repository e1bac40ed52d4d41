"""docs/api.md names every public class, member, enum value and module
attribute of the built module, with the keyword names its members accept,
and names nothing the module lacks."""
import inspect
import operator
import pathlib
import re

import zentrivox

REFERENCE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "api.md"
# Python operators a class may define; the reference lists them by their
# special-method names beside the symbol.
OPERATORS = ({name for name in dir(operator) if name.startswith("__") and name.endswith("__")}
             | {"__bool__", "__hash__"})
OPERATORS |= {"__r" + name[2:] for name in OPERATORS}
SIGNATURE = re.compile(r"^(?:\d+\. )?(\w+)\((.*)\) -> ", re.M)


def _is_enum(cls):
    return hasattr(cls, "__members__")


def _constructible(cls):
    """True for classes Python code constructs itself (not for handles only
    the environment makes)."""
    doc = getattr(vars(cls).get("__init__"), "__doc__", None) or ""
    return not doc.startswith("Initialize self")


def _keywords(member):
    """The parameter names a bound member accepts as keywords, read from the
    signatures in its docstring (the generated `argN` names take none)."""
    names = set()
    for _, parameters in SIGNATURE.findall(getattr(member, "__doc__", None) or ""):
        names.update(re.findall(r"(\w+): ", parameters))
    return {name for name in names if name != "self" and not re.fullmatch(r"arg\d+", name)}


def required_entries(module):
    """(entry, keyword names) for everything public in the module: `module.X`
    for each attribute, `Class(` for each constructor users call, and
    `Class.member` for methods, properties, operators and enum values."""
    entries = []
    for name, value in sorted(vars(module).items()):
        if name.startswith("_"):
            continue
        entries.append((f"{module.__name__}.{name}", set()))
        if not inspect.isclass(value) or issubclass(value, BaseException):
            continue
        if _constructible(value):
            entries.append((f"{name}(", _keywords(vars(value)["__init__"])))
        for member, attribute in sorted(vars(value).items()):
            operator_member = member in OPERATORS and attribute is not None and not _is_enum(value)
            if member.startswith("_") and not operator_member:
                continue
            entries.append((f"{name}.{member}", _keywords(attribute)))
    return entries


def _code_spans(line):
    return re.findall(r"`([^`]+)`", line)


def missing_entries(module, text):
    """What the reference text lacks: entries never named in a code span, and
    keyword names absent from every line naming their member."""
    lines = text.splitlines()
    missing = []
    for entry, keywords in required_entries(module):
        # A constructor entry opens a code span; a dotted name stands anywhere
        # in one, as a whole name.
        pattern = re.compile("^" + re.escape(entry) if entry.endswith("(")
                             else r"(?<![\w.])" + re.escape(entry) + r"(?!\w)")
        naming = [line for line in lines if any(pattern.search(span) for span in _code_spans(line))]
        if not naming:
            missing.append(entry)
            continue
        words = {word for line in naming for span in _code_spans(line) for word in re.findall(r"\w+", span)}
        missing.extend(f"{entry} keyword {keyword}" for keyword in sorted(keywords - words))
    return missing


def unknown_entries(module, text):
    """`Class.member` and `module.X` names in code spans that the module does not have."""
    unknown = []
    for span in _code_spans(text):
        for owner, member in re.findall(r"(?<![\w.])(\w+)\.(\w+)", span):
            if owner == module.__name__:
                if not hasattr(module, member):
                    unknown.append(f"{owner}.{member}")
            elif inspect.isclass(getattr(module, owner, None)) and not hasattr(getattr(module, owner), member):
                unknown.append(f"{owner}.{member}")
    return sorted(set(unknown))


def test_every_public_name_is_in_the_reference():
    assert missing_entries(zentrivox, REFERENCE.read_text()) == []


def test_the_reference_names_nothing_the_module_lacks():
    assert unknown_entries(zentrivox, REFERENCE.read_text()) == []


def test_the_check_notices_a_removed_entry():
    text = REFERENCE.read_text()
    cases = [([("`Env.get_number_evaluations()`", "``")], "Env.get_number_evaluations"),
             ([("`Term.__xor__`", "``")], "Term.__xor__"),
             ([("`zentrivox.infeasibleSolution`", "``")], "zentrivox.infeasibleSolution"),
             ([("`Env.clean_solution(maxIter=10)`", "`Env.clean_solution()`"), ("`maxIter` rounds", "rounds"),
               ("Keywords: `maxIter`.", "")],
              "Env.clean_solution keyword maxIter"),
             ([("`UserStochTerm.sample_n(features, n)`", "`UserStochTerm.sample(features, n)`")],
              "UserStochTerm.sample_n")]
    for edits, reported in cases:
        edited = text
        for entry, replacement in edits:
            assert entry in edited
            edited = edited.replace(entry, replacement)
        assert reported in missing_entries(zentrivox, edited), reported
    assert unknown_entries(zentrivox, text + "\n`Env.solve(target)`\n") == ["Env.solve"]
