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


# The methods of Env in the order of their first registration; a name
# registered again later (enforce, abs, and_, or_) keeps its first place.
ENV_METHOD_ORDER = [
    "set_parallel_coordination_parameters", "set_stochastic_parameters", "version", "remove_categorical", "seed",
    "evaluate", "discrete_uniform", "continuous_uniform",
    "aggregate_relative_frequency_geq", "aggregate_relative_frequency_leq", "aggregate_relative_frequency_eq",
    "aggregate_quantile", "aggregate_cvar", "aggregate_mean", "aggregate_min", "aggregate_max", "aggregate_aav",
    "aggregate_rmsv", "aggregate_geometric_mean", "aggregate_variance", "aggregate_sample_variance",
    "aggregate_stdev", "convert",
    "set_default_parameters", "get_parameters", "set_parameters", "set_local_improvement_size",
    "set_global_improvement_size", "set_exploration_size", "set_restart_size", "set_restart_likelihood",
    "initialize_solution", "write_solution", "continuous", "categorical", "ordinal",
    "enforce", "enforce_leq", "enforce_lt", "enforce_geq", "enforce_gt", "enforce_eq", "enforce_neq",
    "abs", "sqr", "sqrt", "norm_cdf", "probit", "exp", "log", "min_0", "max_0", "sin", "cos", "ceil", "floor",
    "round", "trunc", "eucl", "power_round_exp", "power", "round_mod", "round_div", "div",
    "partition", "packing", "switch_condition", "interval_condition", "tensor", "canvas", "assignment",
    "permutation", "lp", "equation_system", "matrix_transpose", "matrix_multiplication", "int_sorting",
    "float_sorting", "partial_sorting", "convex_combination", "ith_smallest_value", "ith_largest_value", "bool",
    "if_", "scalar_product",
    "clean_solution", "get_status", "prune_seeds", "do_not_prune_seeds", "get_number_variables",
    "get_number_constraints", "variable_priority", "variable_block",
    "minimize", "maximize", "multi_objective", "index",
    "sum", "sum_if", "prod", "prod_if", "min", "min_if", "argmin", "argmin_if", "max", "max_if", "argmax",
    "argmax_if", "and_", "or_",
    "infeasbility", "fulfills_all_constraints_posted_so_far", "leq", "lt", "geq", "gt", "eq", "neq",
    "and_if", "or_if", "sample_variance", "sample_variance_if", "standard_deviation", "standard_deviation_if",
    "variance", "variance_if", "norm1", "norm1_if", "norm2", "norm2_if", "mean", "mean_if", "geometric_mean",
    "geometric_mean_if", "rmsv", "rmsv_if", "average_absolute_value", "average_absolute_value_if",
    "user_defined_term", "user_defined_vector",
    "continuous_exponential", "discrete_exponential", "bernoulli", "binomial", "categorical_distribution",
    "poisson", "normal", "gamma", "user_distribution", "user_vector_distribution", "user_defined_stochastic_term",
    "user_defined_stochastic_vector", "get_number_evaluations", "set_report", "end",
]

TERM_MEMBER_ORDER = [
    "__init__", "__add__", "__radd__", "__sub__", "__rsub__", "__mul__", "__rmul__", "__truediv__",
    "__rtruediv__", "__mod__", "__rmod__", "__xor__", "__rxor__", "__le__", "__ge__", "__lt__", "__gt__",
    "__eq__", "__ne__", "__bool__", "not_", "__neg__", "get_value", "status_ok", "is_deterministic", "get_values",
]


def _registered(cls):
    return [name for name in vars(cls) if name not in ("__doc__", "__module__", "__hash__", "_pybind11_conduit_v1_")]


@pytest.mark.parametrize("cls, order", [(zentrivox.Env, ["__init__"] + ENV_METHOD_ORDER),
                                        (zentrivox.Term, TERM_MEMBER_ORDER)], ids=["Env", "Term"])
def test_members_in_registration_order(cls, order):
    registered = _registered(cls)
    assert set(registered) <= set(order)
    assert registered == [name for name in order if name in registered]
    assert registered[0] == "__init__" and registered[-1] == order[-1]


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
