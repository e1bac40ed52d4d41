"""Linear programs solved by the HiGHS library itself, through its C
interface in the highsbox wheel, as the reference for the LP terms."""
import ctypes
import os

import highsbox

_lib = ctypes.CDLL(os.path.join(highsbox.highs_lib_dir(), "libhighs.so"))
_lib.Highs_create.restype = ctypes.c_void_p
_lib.Highs_destroy.argtypes = [ctypes.c_void_p]
_lib.Highs_setBoolOptionValue.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_lib.Highs_run.argtypes = [ctypes.c_void_p]
_lib.Highs_getModelStatus.argtypes = [ctypes.c_void_p]
_lib.Highs_getObjectiveValue.argtypes = [ctypes.c_void_p]
_lib.Highs_getObjectiveValue.restype = ctypes.c_double
_lib.Highs_getIntInfoValue.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
_lib.Highs_getSolution.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_double)] * 4

ROWWISE = 2
MAXIMIZE, MINIMIZE = -1, 1
# The LP term's solution status for each model status of HiGHS; every other one is -1.
STATUS = {7: 1, 8: 0, 10: 2}


def _doubles(values):
    return (ctypes.c_double * max(1, len(values)))(*values)


def _ints(values):
    return (ctypes.c_int * max(1, len(values)))(*values)


def solve(cost, col_bounds, row_bounds, matrix, maximize):
    """Solves min (max) cost.x over the column bounds [(lower, upper), ...],
    the row bounds and the rows of the matrix. Returns a dict with the LP
    term's status code, the objective, and when HiGHS reports them the
    column values, column duals, row activities and row duals (None
    otherwise), and whether there are duals."""
    n, m = len(cost), len(row_bounds)
    start, index, value = [0], [], []
    for row in matrix:
        for j, a in enumerate(row):
            if abs(a) >= 1e-7:
                index.append(j)
                value.append(a)
        start.append(len(index))
    highs = _lib.Highs_create()
    try:
        _lib.Highs_setBoolOptionValue(highs, b"output_flag", 0)
        _lib.Highs_passLp(ctypes.c_void_p(highs), n, m, len(value), ROWWISE, MAXIMIZE if maximize else MINIMIZE,
                          ctypes.c_double(0.0), _doubles(cost), _doubles([b[0] for b in col_bounds]),
                          _doubles([b[1] for b in col_bounds]), _doubles([b[0] for b in row_bounds]),
                          _doubles([b[1] for b in row_bounds]), _ints(start), _ints(index), _doubles(value))
        _lib.Highs_run(highs)
        x, dx, r, dr = _doubles([0] * n), _doubles([0] * n), _doubles([0] * m), _doubles([0] * m)
        _lib.Highs_getSolution(highs, x, dx, r, dr)
        primal, dual = ctypes.c_int(0), ctypes.c_int(0)
        _lib.Highs_getIntInfoValue(highs, b"primal_solution_status", ctypes.byref(primal))
        _lib.Highs_getIntInfoValue(highs, b"dual_solution_status", ctypes.byref(dual))
        result = {
            "status": STATUS.get(_lib.Highs_getModelStatus(highs), -1),
            "objective": _lib.Highs_getObjectiveValue(highs),
            "has_duals": dual.value != 0,
            "x": list(x)[:n] if primal.value else None,
            "row_sums": list(r)[:m] if primal.value else None,
            "column_duals": list(dx)[:n] if dual.value else None,
            "row_duals": list(dr)[:m] if dual.value else None,
        }
    finally:
        _lib.Highs_destroy(ctypes.c_void_p(highs))
    return result
