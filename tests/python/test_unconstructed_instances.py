"""Instances made without their constructor (`cls.__new__(cls)`) hold no
native object: every use of one raises TypeError naming its class. Each case
runs in a fresh interpreter whose new heap blocks are filled with a pattern,
so that a use of unconstructed storage crashes there instead of passing by
luck."""
import textwrap

import pytest

import zentrivox
from conftest import run_script

PRELUDE = """
import zentrivox as z
e = z.Env(True)
e.set_stochastic_parameters(4, 0)
x = e.continuous(0, 1)
def blank(cls):
    return cls.__new__(cls)
class Evaluator(z.UserEvalTerm):
    def incremental(self):
        return False
    def evaluate(self, values):
        return 1.0
class BlankFactory(z.UserTermFactory):
    def create_user_evaluator(self):
        return blank(Evaluator)
"""

# (bound class, a use of an unconstructed instance of it)
USES = [
    ("Term", "blank(z.Term) + 1"),
    ("Term", "1 + blank(z.Term)"),
    ("Term", "x * blank(z.Term)"),
    ("Term", "blank(z.Term) < 2"),
    ("Term", "2 >= blank(z.Term)"),
    ("Term", "-blank(z.Term)"),
    ("Term", "blank(z.Term).get_value()"),
    ("Term", "e.if_(blank(z.Term), 1, 2)"),
    ("Term", "e.sum([x, blank(z.Term)])"),
    ("Term", "e.minimize(blank(z.Term), 0.01)"),
    ("Env", "blank(z.Env).convert(1)"),
    ("Env", "blank(z.Env).continuous(0, 1)"),
    ("Env", "blank(z.Env).minimize(x, 0.01)"),
    ("Env", "blank(z.Env).end()"),
    ("Constraint", "e.and_([blank(z.Constraint)])"),
    ("Canvas", "blank(z.Canvas).to_1d()"),
    ("Tensor", "e.index([x], blank(z.Tensor))"),
    ("ConvexCombination", "blank(z.ConvexCombination).get_combination()"),
    ("Partition", "blank(z.Partition).get_variables()"),
    ("Permutation", "blank(z.Permutation).get_permutation()"),
    ("Sorting", "blank(z.Sorting).get_permutation()"),
    ("LP", "blank(z.LP).get_objective()"),
    ("EQSystem", "blank(z.EQSystem).get_solution_status()"),
    ("SwitchCondition", "e.bool(blank(z.SwitchCondition), 0)"),
    ("IntervalCondition", "e.bool(blank(z.IntervalCondition), 0.0, 1.0)"),
    ("StatusType", "int(blank(z.StatusType))"),
    ("AggregatorType", "int(blank(z.AggregatorType))"),
    ("UserEvalTerm", "e.user_defined_term([x], blank(Evaluator))"),
    ("UserEvalTerm", "e.user_defined_term([x], BlankFactory())"),
    ("UserEvalTerm", "blank(z.UserEvalTerm).inc_evaluate([0], [1.0], [2.0])"),
    ("UserTermFactory", "e.user_defined_term([x], blank(z.UserTermFactory))"),
    ("UserEvalVector", "e.user_defined_vector([x], blank(z.UserEvalVector), 2)"),
    ("UserDistribution", "e.user_distribution(blank(z.UserDistribution))"),
    ("UserVectorDistribution", "e.user_vector_distribution(blank(z.UserVectorDistribution))"),
    ("UserStochTerm", "e.user_defined_stochastic_term([x], blank(z.UserStochTerm))"),
    ("UserStochVector", "e.user_defined_stochastic_vector([x], blank(z.UserStochVector), 2)"),
]


@pytest.mark.parametrize("name, use", USES, ids=[use for _, use in USES])
def test_using_an_unconstructed_instance_raises_type_error(name, use):
    script = PRELUDE + textwrap.dedent(f"""
        try:
            {use}
        except TypeError as error:
            print(error)
    """)
    done = run_script(script, MALLOC_PERTURB_="165")
    assert done.returncode == 0, done.stderr
    assert done.stdout == (f"zentrivox.{name} object was made without its constructor and cannot be used; "
                           "create it by calling the class\n")


def test_every_bound_class_has_a_case():
    bound = {name for name, value in vars(zentrivox).items()
             if isinstance(value, type) and type(value).__name__ == "pybind11_type"}
    assert bound == {name for name, _ in USES}


def test_an_instance_constructed_late_works():
    env = zentrivox.Env()
    term = zentrivox.Term.__new__(zentrivox.Term)
    term.__init__()
    with pytest.raises(zentrivox.PyExp, match="Term is empty"):
        env.sum([env.convert(1.0), term])
    env.end()
