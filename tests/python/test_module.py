import ctypes
import subprocess
import sys

import pytest

import zentrivox


def test_doc_string():
    assert zentrivox.__doc__ == "Calderune Vekton Optimization System"


def test_pyexp_is_exception_of_module():
    assert issubclass(zentrivox.PyExp, Exception)
    assert zentrivox.PyExp.__module__ == "zentrivox"
    assert zentrivox.PyExp.__name__ == "PyExp"


# Every module attribute in the order the module body creates it.
ATTRIBUTE_ORDER = [
    "PyExp", "Constraint", "Term", "StatusType",
    "optimal", "unoptimized", "infeasibleProblem", "infeasibleSolution", "malformed", "bounded", "timeout",
    "Permutation", "ConvexCombination", "Partition", "SwitchCondition", "IntervalCondition", "Tensor",
    "Canvas", "LP", "EQSystem", "Sorting", "AggregatorType",
    "And", "Max", "Mean", "Min", "Norm_1", "Average_Absolute_Value", "Norm_2", "RMSV", "Or", "Product",
    "Sample_Variance", "Geometric_Mean", "STDEV", "Sum", "Variance", "ArgMax", "ArgMin",
    "Env", "UserStochVector", "UserStochTerm", "UserVectorDistribution", "UserDistribution", "UserTermFactory",
    "UserEvalTerm", "UserEvalVector",
]


def test_attributes_in_registration_order():
    created = [name for name in vars(zentrivox) if not name.startswith("__")]
    assert created == [name for name in ATTRIBUTE_ORDER if name in created]
    for name in ["PyExp", "Constraint", "Term", "StatusType", "optimal", "AggregatorType", "ArgMin", "Env"]:
        assert name in created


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
