import ctypes
import re
import subprocess
import sys

import pytest

import surface_table
import zentrivox


def test_doc_string():
    assert zentrivox.__doc__ == "Calderune Vekton Optimization System"


def test_pyexp_is_exception_of_module():
    assert issubclass(zentrivox.PyExp, Exception)
    assert zentrivox.PyExp.__module__ == "zentrivox"
    assert zentrivox.PyExp.__name__ == "PyExp"


def _overloads(function):
    """(signature line, doc text) of every overload, in trial order."""
    name, doc = function.__name__, function.__doc__ or ""
    header = f"{name}(*args, **kwargs)\nOverloaded function.\n\n"
    if doc.startswith(header):
        chunks = re.split(r"(?m)^\d+\. (?=" + re.escape(name) + r"\()", doc[len(header):])[1:]
    else:
        chunks = [doc]
    return [(line, text.strip()) for line, _, text in (chunk.partition("\n") for chunk in chunks)]


def test_module_attributes_in_registration_order():
    created = [name for name in vars(zentrivox) if not name.startswith("__")]
    assert created == surface_table.module_attributes()


@pytest.mark.parametrize("cls", list(surface_table.CLASSES))
def test_class_members_in_registration_order(cls):
    # Slot wrappers (the inherited "No constructor defined" __init__) are no registrations.
    registered = [name for name, value in vars(getattr(zentrivox, cls)).items()
                  if name not in ("__doc__", "__module__", "__hash__", "_pybind11_conduit_v1_")
                  and type(value).__name__ != "wrapper_descriptor"]
    assert registered == list(surface_table.CLASSES[cls])


MEMBERS = [(cls, member) for cls, members in surface_table.CLASSES.items() for member in members]


@pytest.mark.parametrize("cls, member", MEMBERS, ids=[f"{c}.{m}" for c, m in MEMBERS])
def test_overloads_in_trial_order(cls, member):
    expected = [(form.line(member, cls), form.doc) for form in surface_table.CLASSES[cls][member]]
    assert _overloads(getattr(getattr(zentrivox, cls), member)) == expected


@pytest.mark.parametrize("cls", [cls for cls, members in surface_table.CLASSES.items() if "__init__" not in members])
def test_classes_without_init_have_no_constructor(cls):
    with pytest.raises(TypeError, match=": No constructor defined!$"):
        getattr(zentrivox, cls)()


def test_table_holds_the_whole_env_surface():
    env = surface_table.CLASSES["Env"]
    methods = {name: overloads for name, overloads in env.items() if name != "__init__"}
    assert (len(env["__init__"]), len(methods), sum(map(len, methods.values()))) == (2, 156, 524)
    assert sum(len(overloads) for name, overloads in surface_table.CLASSES["Term"].items()
               if name.startswith("__") and name not in ("__init__", "__bool__", "__neg__")) == 108


def test_pyexp_carries_the_exact_text():
    with pytest.raises(zentrivox.PyExp) as info:
        bool(zentrivox.Term())
    assert str(info.value).endswith("contains Terms.\n")


def _version_check():
    check = ctypes.PyDLL(zentrivox.__file__).zentrivox_check_interpreter_version
    check.argtypes = [ctypes.c_char_p]
    check.restype = ctypes.py_object
    return check


@pytest.mark.parametrize("version", ["3.11.4 (main, Jan 1 2024)", "3.11", "3.11+"])
def test_version_check_accepts_3_11(version):
    assert _version_check()(version.encode()) is None


@pytest.mark.parametrize("version", ["3.12.1 (main)", "3.110.0", "3.10.9", "2.7.18"])
def test_version_check_refuses_other_interpreters(version):
    with pytest.raises(ImportError) as info:
        _version_check()(version.encode())
    assert str(info.value) == (
        "Python version mismatch: module was compiled for Python 3.11, "
        f"but the interpreter version is incompatible: {version}.")


def test_running_interpreter_is_accepted():
    assert _version_check()(sys.version.encode()) is None


def test_import_without_usable_stdout_fails():
    script = ("import sys\nsys.stdout = None\ntry:\n    import zentrivox\nexcept ImportError as e:\n"
              "    sys.exit(f'{e}|{type(e.__cause__).__name__}')\n")
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                            env={"PYTHONPATH": ":".join(sys.path)})
    assert result.stderr.strip() == "initialization failed|AttributeError"
