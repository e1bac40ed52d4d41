"""The Python surface of zentrivox: every class, method and overload, in the
order the module registers them, written as the signature lines pybind11
generates (the first line of each overload in a method's ``__doc__``) and the
doc text under each.

Both integer widths print as ``int`` and both float widths as ``float``, so
``I64``/``I32`` and ``F64``/``F32`` below read alike; they are kept apart to
show which native twin each overload is. A class registered after the one
whose method names it (the callback classes, named by ``Env`` and by
``UserTermFactory``; ``Env``, named by ``Term``'s constructor) appears under
its native name, as pybind11 writes the signature when the method is
registered.
"""

I64 = I32 = "int"
F64 = F32 = "float"
BOOL, STR, NONE = "bool", "str", "None"
NUMS = [I64, I32, F64, F32]
T, C = "zentrivox.Term", "zentrivox.Constraint"
PARTITION, SWITCH, INTERVAL = "zentrivox.Partition", "zentrivox.SwitchCondition", "zentrivox.IntervalCondition"
TENSOR, CANVAS, LP, EQ, SORTING = "zentrivox.Tensor", "zentrivox.Canvas", "zentrivox.LP", "zentrivox.EQSystem", \
    "zentrivox.Sorting"
NATIVE_ENV, NATIVE_VALUE = "Vekton::Env", "DataStructures::Value"


def lst(element, depth=1):
    return "list[" * depth + element + "]" * depth


class Form:
    """One overload: its parameters (type, or (keyword, type) or
    (keyword, type, default repr)), its result and its doc text."""

    def __init__(self, *params, ret, doc=""):
        self.params, self.ret, self.doc = params, ret, doc

    def line(self, name, owner):
        parts = [f"self: zentrivox.{owner}"]
        for position, param in enumerate(self.params):
            if isinstance(param, str):
                parts.append(f"arg{position}: {param}")
            elif len(param) == 2:
                parts.append(f"{param[0]}: {param[1]}")
            else:
                parts.append(f"{param[0]}: {param[1]} = {param[2]}")
        return f"{name}({', '.join(parts)}) -> {self.ret}"


def forms(params_list, ret, doc="", keywords=None):
    """One Form per parameter list, all with the same result and doc text;
    ``keywords`` names the parameters of every form."""
    out = []
    for params in params_list:
        if keywords:
            params = [(k, p) for k, p in zip(keywords, params)]
        out.append(Form(*params, ret=ret, doc=doc))
    return out


def scalar_pairs(order):
    """(Term, s), (s, Term) pairs for each s: the shape of the relation and
    constraint families."""
    return [pair for s in order for pair in ([T, s], [s, T])]


# --- Term -------------------------------------------------------------------
def _operator(direct, reflected, first_mixed=()):
    """Overload chains of one operator group: (Term, Term) under the direct
    name, then per scalar the reflected then the direct form; pairs named in
    ``first_mixed`` register their direct form first."""
    chains = {direct: [[T]], reflected: []}
    for s, kind in zip(NUMS, ["i64", "i32", "f64", "f32"]):
        pair = [(reflected, s), (direct, s)]
        if kind in first_mixed:
            pair.reverse()
        for name, operand in pair:
            chains[name].append([operand])
    return chains


def _term_operators():
    groups = [("__add__", "__radd__", ()), ("__sub__", "__rsub__", ("i64",)), ("__mul__", "__rmul__", ()),
              ("__truediv__", "__rtruediv__", ()), ("__mod__", "__rmod__", ("f64",)),
              ("__xor__", "__rxor__", ()), ("__le__", "__ge__", ()), ("__lt__", "__gt__", ()),
              ("__ge__", "__le__", ()), ("__gt__", "__lt__", ()), ("__eq__", "__eq__", ()),
              ("__ne__", "__ne__", ())]
    members = {}
    for direct, reflected, first_mixed in groups:
        if direct == reflected:
            chain = [[T]] + [[s] for s in NUMS for _ in range(2)]
            members.setdefault(direct, []).extend(chain)
            continue
        for name, chain in _operator(direct, reflected, first_mixed).items():
            members.setdefault(name, []).extend(chain)
    return [(name, [Form(*params, ret=T) for params in chains]) for name, chains in members.items()]


TERM = [("__init__", [Form(ret=NONE), Form(NATIVE_ENV, NATIVE_VALUE, ret=NONE)])] + _term_operators() + [
    ("__bool__", [Form(ret=BOOL)]),
    ("not_", [Form(ret=T)]),
    ("__neg__", [Form(ret=T)]),
    ("get_value", [Form(ret=F64)]),
    ("status_ok", [Form(ret=BOOL)]),
    ("is_deterministic", [Form(ret=BOOL)]),
    ("get_values", [Form(ret=lst(F64))]),
]

# --- sub-model handles ------------------------------------------------------
PERMUTATION = [
    ("get_permutation", [Form(ret=lst(T)), Form(I32, ret=T)]),
    ("get_variables", [Form(ret=lst(T))]),
    ("get_variable", [Form(I32, ret=T)]),
    ("get_permutation_inverse", [Form(ret=lst(T)), Form(I32, ret=T)]),
]
CONVEX_COMBINATION = [
    ("get_combination", [Form(ret=lst(T)), Form(I32, ret=T)]),
    ("get_variables", [Form(ret=lst(T))]),
    ("get_variable", [Form(I32, ret=T)]),
]
PARTITION_MEMBERS = [
    ("get_variables", [Form(ret=lst(T))]),
    ("get_variable", [Form(I32, ret=T)]),
]
CANVAS_MEMBERS = [(f"to_{d}d", [Form(ret=lst(T, d))]) for d in range(1, 7)] + [
    ("slice", [Form(lst(I32), lst(I32), ret=CANVAS)]),
]
LP_MEMBERS = [(name, [Form(ret=ret)]) for name, ret in [
    ("get_solution", lst(T)), ("get_solution_status", T), ("get_dual_status", T), ("get_objective", T),
    ("get_row_duals", lst(T)), ("get_column_duals", lst(T)), ("get_row_sums", lst(T))]]
EQ_MEMBERS = [
    ("get_solutions", [Form(ret=lst(T, 2))]),
    ("get_solution", [Form(I32, ret=lst(T))]),
    ("get_solution_status", [Form(ret=T)]),
]
SORTING_MEMBERS = [
    ("get", [Form(ret=lst(T)), Form(I32, ret=T)]),
    ("get_permutation", [Form(ret=lst(T))]),
    ("get_permutation_inverse", [Form(ret=lst(T))]),
    ("get_position", [Form(I32, ret=T)]),
    ("get_original_position", [Form(I32, ret=T)]),
]

# --- Env --------------------------------------------------------------------
RELATIVE_FREQUENCY = {
    "geq": "Computes the relative frequency of values greater or equal the given threshold over the random term",
    "leq": "Computes the relative frequency of values lower or equal the given threshold over the random term",
    "eq": "Computes the relative frequency of values equal to the given threshold over the random term",
}
RATIO_TAIL = (" over the random term that corresponds to the given ratio. When the Boolean parameter is true, "
              "the largest quantile is determined, otherwise the smallest.")
STATISTICS = [
    ("aggregate_mean", "Computes the arithmetic mean over the uncertainty in the data"),
    ("aggregate_min", "Computes the estimated minimum over the uncertain stochastic target"),
    ("aggregate_max", "Computes the estimated maximum over the uncertain stochastic target"),
    ("aggregate_aav", "Computes the average absolute value  over the uncertain stochastic target"),
    ("aggregate_rmsv", "Computes the root mean square value over the uncertain stochastic target"),
    ("aggregate_geometric_mean", "Computes the geometric mean over the uncertain stochastic target"),
    ("aggregate_variance", "Computes the biased variance estimate over the uncertain stochastic target"),
    ("aggregate_sample_variance", "Computes the unbiased variance estimate over the uncertain stochastic target"),
    ("aggregate_stdev", "Computes the biased standard deviation estimate over the uncertain stochastic target"),
]


def _convert():
    scalar = forms([[s] for s in [I64, F64, I32, F32, BOOL]], T)
    depth1 = forms([[lst(s)] for s in NUMS + [BOOL]], lst(T))
    deeper = [f for d in range(2, 7) for f in forms([[lst(s, d)] for s in NUMS], lst(T, d))]
    for f in scalar + depth1 + deeper:
        f.doc = "Convert data into Vekton Term"
    return scalar + depth1 + deeper


def _variable(extra=()):
    return [("low", F64), ("high", F64)] + list(extra)


def _enforce_relation(name):
    keys = ["term_a", "term_b"]
    pairs = [[T, T]] + scalar_pairs(NUMS)
    return (name, [Form(*zip(keys, p), ("name", STR, "''"), ret=NONE) for p in pairs])


def _relation(name):
    return (name, forms([[T, T]] + scalar_pairs(NUMS), C))


def _binary(name, keywords, first_scalars):
    """(Term, Term), (Term, s) for ``first_scalars``, (s, Term) for every s."""
    params = [[T, T]] + [[T, s] for s in first_scalars] + [[s, T] for s in NUMS]
    return (name, forms(params, T, keywords=keywords))


UNARY = ["abs", "sqr", "sqrt", "norm_cdf", "probit", "exp", "log", "min_0", "max_0", "sin", "cos", "ceil", "floor",
         "round", "trunc"]
CONDITIONED_PHRASES = {
    "sum": "the 'sum'", "prod": "the 'prod'", "min": "the 'min'", "argmin": "the 'argmin'", "max": "the 'max'",
    "argmax": "the 'argmax'", "and_": "Boolean 'and'", "or_": "Boolean 'or'",
    "sample_variance": "the sample variance", "standard_deviation": "the standard deviation",
    "variance": "the variance", "norm1": "the norm1", "norm2": "the norm2", "mean": "the mean",
    "geometric_mean": "the geometric mean", "rmsv": "the root mean square value",
    "average_absolute_value": "the average absolute value",
}


def _aggregation(name):
    """The plain form and the five conditioned forms of one aggregation."""
    phrase = f"Compute {CONDITIONED_PHRASES[name]} conditioned on "
    conditioned = [
        Form(lst(T), PARTITION, I32, ret=T, doc=phrase + "partition"),
        Form(lst(T), lst(SWITCH), lst(I32), ret=T, doc=phrase + "switch conditions"),
        Form(lst(T), lst(SWITCH), I32, ret=T, doc=phrase + "switch conditions"),
        Form(lst(T), lst(INTERVAL), lst(F64), lst(F64), ret=T, doc=phrase + "interval conditions"),
        Form(lst(T), lst(INTERVAL), F64, F64, ret=T, doc=phrase + "interval conditions"),
    ]
    plain_doc = "Compute Boolean 'and' conditioned on partition" if name in ("and_", "or_") else ""
    return [(name, [Form(lst(T), ret=T, doc=plain_doc)]), (name.rstrip("_") + "_if", conditioned)]


def _structure(name, result):
    constants = [lst(s, d) for d in range(1, 7) for s in [I64, F64, BOOL]]
    terms = [lst(T, d) for d in range(1, 7)]
    return (name, [Form(("data", p), ret=result) for p in constants] + [Form(("terms", p), ret=result)
                                                                         for p in terms])


def _if():
    order = [I64, I32, F64, F32, BOOL]
    two = [I64, F64, I32, F32, BOOL]
    params = ([[T, T, T]] + [[T, T, s] for s in order] + [[T, s, T] for s in order]
              + [[T, a, b] for a in two for b in two])
    return ("if_", forms(params, T, keywords=["condition", "then", "otherwise"]))


def _order_statistic(name):
    return (name, forms([[T, lst(T)], [I64, lst(T)], [I32, lst(T)]], lst(T), keywords=["index", "terms"]))


ENV = [
    # construction
    ("__init__", [Form(("stochastic", BOOL, "False"), ret=NONE),
                  Form(("processID", I32), ("runID", I32), ("stochastic", BOOL, "False"), ret=NONE)]),
    # settings
    ("set_parallel_coordination_parameters", [
        Form(("coordinationInterval", F64), ("initialCoordinationAfter", F64), ret=NONE,
             doc="Set coordination and (optional) the initial coordination time in seconds")]),
    ("set_stochastic_parameters", [Form(I32, F64, ret=NONE, doc="Set stochastic resolution and how fast/not "
                                                               "thorough the solver is to treat the stochastic data")]),
    ("version", [Form(ret=STR, doc="Solver Version")]),
    ("remove_categorical", [
        Form(lst(T), lst(T), lst(I64), ret=NONE,
             doc="remove values from categorical variables when conditions are met upon best update"),
        Form(T, T, I64, ret=NONE, doc="remove value from categorical variable when condition is met upon best update")]),
    ("seed", [Form(I32, ret=NONE, doc="Set solver seed")]),
    ("evaluate", [Form(ret=NONE, doc="Evaluate all terms")]),
    # random data
    ("discrete_uniform", [Form(I64, I64, ret=T, doc="Chooses every integer in [low,high] with equal probability")]),
    ("continuous_uniform", [Form(F64, F64, ret=T, doc="Chooses every double in [low,high] with equal probability")]),
    # scenario aggregations
    *[(f"aggregate_relative_frequency_{rel}", forms([[T, T], [T, I64], [T, F64], [T, I32], [T, F32]], T, doc))
      for rel, doc in RELATIVE_FREQUENCY.items()],
    ("aggregate_quantile", [Form(T, F64, BOOL, ret=T, doc="Computes the quantile" + RATIO_TAIL)]),
    ("aggregate_cvar", [Form(T, F64, BOOL, ret=T, doc="Computes the conditional value at risk" + RATIO_TAIL)]),
    *[(name, [Form(T, ret=T, doc=doc)]) for name, doc in STATISTICS],
    # constants
    ("convert", _convert()),
    # search parameters and solution files
    ("set_default_parameters", [Form(lst(F64), ret=NONE, doc="Set parameters by list of values")]),
    ("get_parameters", [Form(ret=lst(F64), doc="Get parameter vector")]),
    ("set_parameters", [Form(STR, ret=NONE, doc="Set parameters by reading a parameter file"),
                        Form(lst(F64), ret=NONE, doc="Set parameters by list of values")]),
    ("set_local_improvement_size", [Form(F64, ret=NONE)]),
    ("set_global_improvement_size", [Form(F64, ret=NONE)]),
    ("set_exploration_size", [Form(F64, F64, ret=NONE)]),
    ("set_restart_size", [Form(F64, F64, ret=NONE)]),
    ("set_restart_likelihood", [Form(F64, ret=NONE)]),
    ("initialize_solution", [Form(STR, ret=NONE)]),
    ("write_solution", [Form(STR, ret=NONE)]),
    # decision variables: the forms without, then with an initial value
    ("continuous", [Form(*_variable(), ret=T), Form(*_variable([("init", F64)]), ret=T)]),
    ("categorical", [Form(*_variable(), ret=T), Form(*_variable([("allowed", lst(I64))]), ret=T),
                     Form(*_variable([("init", F64)]), ret=T),
                     Form(*_variable([("allowed", lst(I64)), ("init", F64)]), ret=T)]),
    ("ordinal", [Form(*_variable(), ret=T), Form(*_variable([("init", F64)]), ret=T)]),
    # posted constraints (the second enforce comes with the relations below)
    ("enforce", [Form(("constraint", C), ("name", STR, "''"), ret=NONE), Form(C, STR, ret=NONE)]),
    *[_enforce_relation(f"enforce_{rel}") for rel in ["leq", "lt", "geq", "gt", "eq", "neq"]],
    # operator functions: abs gets its two-operand forms after trunc
    ("abs", [Form(T, ret=T)] + forms([[T, T]] + [[T, s] for s in NUMS] + [[s, T] for s in NUMS], T)),
    *[(name, [Form(T, ret=T)]) for name in UNARY[1:]],
    ("eucl", forms([[T, T]] + [[T, s] for s in [I32, F64, F32]] + [[s, T] for s in NUMS], T)),
    ("power_round_exp", forms([[s, T] for s in NUMS] + [[T, T]], T, keywords=["base", "exponent"])),
    _binary("power", ["base", "exponent"], [I32, F64, F32]),
    _binary("round_mod", ["target", "modulus"], [I32, F64, F32]),
    _binary("round_div", ["target", "divisor"], [I32, F64, F32]),
    _binary("div", ["target", "divisor"], [I32, F64, F32]),
    # partitions and conditions
    ("partition", forms([[I32, I32, lst(I32)], [I32, I32]], PARTITION,
                        keywords=["numberOfPartitions", "numberOfItems", "init"])),
    ("packing", forms([[I32, I32, lst(I32)], [I32, I32]], PARTITION, keywords=["numberOfSets", "numberOfItems", "init"])),
    ("switch_condition", [Form(("condition", T), ("matches", lst(T)), ret=SWITCH),
                          Form(("condition", T), ("match_index", I32), ret=SWITCH)]),
    ("interval_condition", [Form(T, ret=INTERVAL)]),
    # tensors and canvases
    _structure("tensor", TENSOR),
    _structure("canvas", CANVAS),
    ("assignment", [Form(CANVAS, lst(T, 2), lst(T), ret=CANVAS)]),
    ("permutation", [Form(("numberOfPositions", I32), ret="zentrivox.Permutation"),
                     Form(("init", lst(I32)), ret="zentrivox.Permutation")]),
    # sub-solvers and sortings
    ("lp", forms([[lst(T), lst(T), lst(T), lst(T, 2), BOOL, T], [lst(T), lst(T), lst(T), lst(T, 2), BOOL]], LP,
                 keywords=["objective", "varBounds", "rowBounds", "matrix", "maximize", "condition"])),
    ("equation_system", [
        Form(("matrix", lst(T, 2)), ("rhs", lst(T, 2)), ("condition", T), ret=EQ),
        Form(("matrix", lst(T, 2)), ("rhs", lst(T, 2)), ret=EQ),
        Form(("nonzeros", lst(T)), ("row", lst(I32)), ("columns", lst(I32)), ("rhs", lst(T, 2)), ("condition", T),
             ret=EQ),
        Form(("nonzeros", lst(T)), ("rows", lst(I32)), ("columns", lst(I32)), ("rhs", lst(T, 2)), ret=EQ)]),
    ("matrix_transpose", [Form(lst(T, 2), ret=lst(T, 2))]),
    ("matrix_multiplication", [Form(lst(T, 2), lst(T, 2), ret=lst(T, 2))]),
    ("int_sorting", [Form(lst(T), ret=SORTING)]),
    ("float_sorting", [Form(lst(T), ret=SORTING)]),
    ("partial_sorting", [Form(("terms", lst(T)), ("topNumber", I32), ("maximize", BOOL), ret=SORTING)]),
    ("convex_combination", [Form(("size", I32), ret="zentrivox.ConvexCombination"),
                            Form(("init", lst(F64)), ret="zentrivox.ConvexCombination")]),
    _order_statistic("ith_smallest_value"),
    _order_statistic("ith_largest_value"),
    ("bool", [Form(("partition", PARTITION), ("item", I32), ("index", I32), ret=T),
              Form(("switchCondition", SWITCH), ("index", I32), ret=T),
              Form(("intervalCondition", INTERVAL), ("low", F64), ("high", F64), ret=T)]),
    _if(),
    ("scalar_product", [Form(lst(T), lst(T), ret=T)]),
    # search control
    ("clean_solution", [Form(("maxIter", I32, "10"), ret=NONE)]),
    ("get_status", [Form(ret="zentrivox.StatusType")]),
    ("prune_seeds", [Form(ret=NONE)]),
    ("do_not_prune_seeds", [Form(ret=NONE)]),
    ("get_number_variables", [Form(ret=I32)]),
    ("get_number_constraints", [Form(ret=I32)]),
    ("variable_priority", [Form(T, T, ret=NONE)]),
    ("variable_block", [Form(T, T, ret=NONE)]),
    # solving and indexing
    ("minimize", [Form(("target", T), ("timeLimit", F64), ("lowerBound", F64, "-1e+20"), ret=F64,
                       doc="Minimize target term")]),
    ("maximize", [Form(("target", T), ("timeLimit", F64), ("upperBound", F64, "1e+20"), ret=F64,
                       doc="Maximize target term")]),
    ("multi_objective", [Form(("objectives", lst(T)), ("fair", lst(F64)), ("excellent", lst(F64)),
                              ("directionMax", lst(BOOL)), ("timeLimit", F64), ret=F64,
                              doc="Optimize target objectives")]),
    ("index", [Form(lst(T), TENSOR, ret=T, doc="index"), Form(lst(T), CANVAS, ret=T, doc="index")]),
    # aggregations over lists; the constraint forms of and_ and or_ first
    *[entry for name in ["sum", "prod", "min", "argmin", "max", "argmax"] for entry in _aggregation(name)],
    ("and_", [Form(lst(C), ret=C, doc="Create conjunctive constraint")]),
    ("or_", [Form(lst(C), ret=C, doc="Create disjunctive constraint")]),
    # relations, then the second form of enforce (listed with the first)
    ("infeasbility", [Form(ret=T)]),
    ("fulfills_all_constraints_posted_so_far", [Form(ret=T)]),
    *[_relation(rel) for rel in ["leq", "lt", "geq", "gt", "eq", "neq"]],
    *[entry for name in ["and_", "or_", "sample_variance", "standard_deviation", "variance", "norm1", "norm2",
                         "mean", "geometric_mean", "rmsv", "average_absolute_value"] for entry in _aggregation(name)],
    # user-defined terms
    ("user_defined_term", [Form(lst(T), "Vekton::UserEvalTerm", ret=T),
                           Form(lst(T), "Vekton::UserTermFactory", ret=T)]),
    ("user_defined_vector", [Form(lst(T), "Vekton::UserEvalVector", I32, ret=lst(T)),
                             Form(lst(T), "Vekton::UserVectorFactory", I32, ret=lst(T))]),
    # random data
    ("continuous_exponential", [Form(F64, F64, F64, ret=T)]),
    ("discrete_exponential", [Form(F64, F64, F64, ret=T)]),
    ("bernoulli", [Form(F64, ret=T)]),
    ("binomial", [Form(F64, I64, ret=T)]),
    ("categorical_distribution", forms([[lst(w), lst(v)] for w in [I64, F64] for v in [BOOL, I64, F64]], T,
                                       keywords=["weights", "values"])),
    ("poisson", [Form(F64, F64, ret=T)]),
    ("normal", [Form(("mean", F64), ("stdev", F64), ret=T),
                Form(("mean", F64), ("stdev", F64), ("low", F64), ("high", F64), ret=T)]),
    ("gamma", [Form(F64, F64, F64, ret=T)]),
    ("user_distribution", [Form("Vekton::UserDistribution", ret=T)]),
    ("user_vector_distribution", [Form("Vekton::UserVectorDistribution", ret=lst(T))]),
    ("user_defined_stochastic_term", [Form(lst(T), "Vekton::UserStochTerm", ret=T)]),
    ("user_defined_stochastic_vector", [Form(lst(T), "Vekton::UserStochVector", I32, ret=lst(T))]),
    # reporting and the end
    ("get_number_evaluations", [Form(ret=I64)]),
    ("set_report", [Form(("interval", F64), ("terms", lst(T), "[]"), ("names", lst(STR), "[]"), ret=NONE,
                         doc="Set reporting interval (in seconds), list of deterministic terms to report, and their "
                             "names")]),
    ("end", [Form(ret=NONE)]),
]

# --- callback classes ---------------------------------------------------------
CALLBACKS = [
    ("UserStochVector", [("sample_n", [Form(lst(F64), I32, ret=lst(F64, 2))])]),
    ("UserStochTerm", [("sample_n", [Form(lst(F64), I32, ret=lst(F64))])]),
    ("UserVectorDistribution", [("sample_n", [Form(I32, ret=lst(F64, 2))])]),
    ("UserDistribution", [("sample_n", [Form(I32, ret=lst(F64))])]),
    ("UserTermFactory", [("create_user_evaluator", [Form(ret="Vekton::UserEvalTerm")])]),
    ("UserEvalTerm", [("evaluate", [Form(lst(F64), ret=F64)]),
                      ("inc_evaluate", [Form(lst(I32), lst(F64), lst(F64), ret=F64)]),
                      ("incremental", [Form(ret=BOOL)])]),
    ("UserEvalVector", [("recompute", [Form(lst(F64), ret=lst(F64))]),
                        ("inc_recompute", [Form(lst(I32), lst(F64), lst(F64), ret=f"tuple[{lst(I32)}, {lst(F64)}]")]),
                        ("incremental", [Form(ret=BOOL)])]),
]


def _merge(entries):
    """Members in the order of their first registration, each with all its
    overloads in trial order (a name registered again appends to its first
    place)."""
    members = {}
    for name, overloads in entries:
        members.setdefault(name, []).extend(overloads)
    return members


# Every class in registration order with its members; classes without
# members have no constructor.
CLASSES = {
    "Constraint": {},
    "Term": _merge(TERM),
    "Permutation": _merge(PERMUTATION),
    "ConvexCombination": _merge(CONVEX_COMBINATION),
    "Partition": _merge(PARTITION_MEMBERS),
    "SwitchCondition": {},
    "IntervalCondition": {},
    "Tensor": {},
    "Canvas": _merge(CANVAS_MEMBERS),
    "LP": _merge(LP_MEMBERS),
    "EQSystem": _merge(EQ_MEMBERS),
    "Sorting": _merge(SORTING_MEMBERS),
    "Env": _merge(ENV),
    **{name: _merge([("__init__", [Form(ret=NONE)])] + methods) for name, methods in CALLBACKS},
}

ENUMS = {
    "StatusType": ["optimal", "unoptimized", "infeasibleProblem", "infeasibleSolution", "malformed", "bounded",
                   "timeout"],
    "AggregatorType": ["And", "Max", "Mean", "Min", "Norm_1", "Average_Absolute_Value", "Norm_2", "RMSV", "Or",
                       "Product", "Sample_Variance", "Geometric_Mean", "STDEV", "Sum", "Variance", "ArgMax",
                       "ArgMin"],
}


def module_attributes():
    """Every module attribute besides the dunders, in the order the module
    body creates it: PyExp, then the classes, each enumeration followed by its
    exported values."""
    names = ["PyExp"]
    for cls in CLASSES:
        names.append(cls)
        if cls == "Term":
            names += ["StatusType"] + ENUMS["StatusType"]
        if cls == "Sorting":
            names += ["AggregatorType"] + ENUMS["AggregatorType"]
    return names
