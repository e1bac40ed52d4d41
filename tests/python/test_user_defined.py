"""User-defined terms, vectors and their evaluators and factories."""
import gc
import struct
import subprocess
import sys
import textwrap
import weakref

import pytest

import zentrivox
from zentrivox import PyExp

CALLBACK_CLASSES = [zentrivox.UserStochVector, zentrivox.UserStochTerm, zentrivox.UserVectorDistribution,
                    zentrivox.UserDistribution, zentrivox.UserTermFactory, zentrivox.UserEvalTerm,
                    zentrivox.UserEvalVector]


class Boom(Exception):
    """Raised by the evaluators below when told to."""


class Summing(zentrivox.UserEvalTerm):
    """Sums its inputs, from the changes when incremental; logs every call."""

    def __init__(self, answer=True):
        super().__init__()
        self.answer = answer
        self.calls = []
        self.total = 0.0
        self.raise_on = None  # the name of a method that raises Boom

    def _log(self, *call):
        self.calls.append(call)
        if call[0] == self.raise_on:
            raise Boom(call[0])

    def incremental(self):
        self._log("incremental")
        return self.answer

    def evaluate(self, values):
        self._log("evaluate", values)
        self.total = sum(values)
        return self.total

    def inc_evaluate(self, changed, previous, current):
        self._log("inc_evaluate", changed, previous, current)
        self.total += sum(current) - sum(previous)
        return self.total


def test_every_callback_class_can_be_made():
    for cls in CALLBACK_CLASSES:
        assert isinstance(cls(), cls)


@pytest.mark.parametrize("cls, method, args", [
    (zentrivox.UserEvalTerm, "evaluate", ([1.0],)),
    (zentrivox.UserEvalTerm, "incremental", ()),
    (zentrivox.UserEvalVector, "recompute", ([1.0],)),
    (zentrivox.UserEvalVector, "incremental", ()),
    (zentrivox.UserTermFactory, "create_user_evaluator", ()),
    (zentrivox.UserStochTerm, "sample_n", ([1.0], 2)),
    (zentrivox.UserStochVector, "sample_n", ([1.0], 2)),
    (zentrivox.UserDistribution, "sample_n", (2,)),
    (zentrivox.UserVectorDistribution, "sample_n", (2,)),
], ids=lambda v: v if isinstance(v, str) else None)
def test_missing_pure_methods_raise_their_text(cls, method, args):
    with pytest.raises(PyExp) as info:
        getattr(cls(), method)(*args)
    assert str(info.value) == f'Tried to call pure virtual function "{cls.__name__}::{method}"'


def test_missing_incremental_methods_answer_with_their_defaults():
    assert zentrivox.UserEvalTerm().inc_evaluate([0], [1.0], [2.0]) == 0.0
    assert zentrivox.UserEvalVector().inc_recompute([], [], []) == ([], [])


def test_calling_the_base_method_from_its_override_is_no_override():
    class Delegating(zentrivox.UserEvalTerm):
        def evaluate(self, values):
            return super().evaluate(values)

    with pytest.raises(PyExp, match='"UserEvalTerm::evaluate"'):
        Delegating().evaluate([1.0])
    # From outside, the base method reaches the override.
    assert zentrivox.UserEvalTerm.evaluate(Summing(), [1.0, 2.0]) == 3.0


@pytest.mark.parametrize("cls", CALLBACK_CLASSES, ids=lambda c: c.__name__)
def test_a_subclass_that_forgets_the_base_init_cannot_be_made(cls):
    forgetful = type("Forgetful", (cls,), {"__init__": lambda self: None})
    with pytest.raises(TypeError) as info:
        forgetful()
    assert str(info.value) == f"zentrivox.{cls.__name__}.__init__() must be called when overriding __init__"


def write_start(tmp_path, values):
    """A solution file that starts the next solve at the values."""
    path = tmp_path / "start.sol"
    path.write_bytes(struct.pack(f"<{len(values)}d", *values))
    return str(path)


def start_at(env, target, values, tmp_path):
    """Moves the variables to the values at once through a solve that ends where it starts."""
    env.initialize_solution(write_start(tmp_path, values))
    # Every value lies below the bound, so the search stops at once.
    env.minimize(target, 1.0, 1e30)


def test_the_term_evaluates_in_full_when_it_is_made():
    env = zentrivox.Env()
    x, y = env.continuous(0, 5, 1.5), env.ordinal(0, 5, 2)
    truth = env.convert(True)
    ev = Summing()
    t = env.user_defined_term([x, y, truth], ev)
    assert ev.calls == [("incremental",), ("evaluate", [1.5, 2.0, 1.0])]
    assert t.get_value() == 4.5
    assert env.user_defined_term([], Summing()).get_value() == 0.0
    env.end()


@pytest.mark.parametrize("answer, moved, expected", [
    (True, {1: 20, 4: 50, 8: 90}, ("inc_evaluate", [1, 4, 8], [1.0, 4.0, 8.0], [20.0, 50.0, 90.0])),
    (True, {0: 10, 1: 20, 4: 50, 8: 90}, ("evaluate", [10.0, 20.0, 2.0, 3.0, 50.0, 5.0, 6.0, 7.0, 90.0])),
    (False, {3: 40}, ("evaluate", [0.0, 1.0, 2.0, 40.0, 4.0, 5.0, 6.0, 7.0, 8.0])),
], ids=["three of nine incremental", "four of nine in full", "declined"])
def test_an_evaluation_asks_incremental_then_makes_the_call_the_changes_allow(tmp_path, answer, moved, expected):
    env = zentrivox.Env()
    xs = [env.ordinal(0, 100, k) for k in range(9)]
    ev = Summing(answer)
    t = env.user_defined_term(xs, ev)
    ev.calls.clear()
    start_at(env, t, [moved.get(k, k) for k in range(9)], tmp_path)
    # The solve then refreshes every term in full, once, at its end.
    assert ev.calls[:2] == [("incremental",), expected]
    assert ev.calls[2:] == [("incremental",), ("evaluate", [float(moved.get(k, k)) for k in range(9)])]
    assert t.get_value() == sum(moved.get(k, k) for k in range(9))
    env.end()


class Mirror(zentrivox.UserEvalTerm):
    """Keeps its own copy of the inputs from the calls it gets and checks
    every incremental call against it: the positions, previous values that
    equal what it last saw, and only as many changes as the rule allows."""

    def __init__(self, inputs):
        super().__init__()
        self.seen = None
        self.inputs = inputs
        self.asked = False
        self.incremental_calls = 0

    def incremental(self):
        self.asked = True
        return True

    def value(self):
        return sum((k + 1) * (v - 2) ** 2 for k, v in enumerate(self.seen))

    def evaluate(self, values):
        assert self.asked
        self.asked = False
        self.seen = list(values)
        return self.value()

    def inc_evaluate(self, changed, previous, current):
        assert self.asked and len(changed) <= self.inputs // 3
        self.asked = False
        self.incremental_calls += 1
        for k, old, new in zip(changed, previous, current):
            assert self.seen[k] == old
            self.seen[k] = new
        return self.value()


def test_incremental_calls_during_a_solve_report_what_changed():
    env = zentrivox.Env()
    xs = [env.ordinal(0, 4, 0) for _ in range(9)]
    ev = Mirror(9)
    t = env.user_defined_term(xs, ev)
    env.seed(5)
    assert env.minimize(t, 0.3) == t.get_value() == 0.0
    assert ev.incremental_calls > 0
    assert [x.get_value() for x in xs] == [2.0] * 9


class OnlyFull(zentrivox.UserEvalTerm):
    """Answers incremental() from a list (True from its end on), defines no inc_evaluate."""

    def __init__(self, answers):
        super().__init__()
        self.answers = list(answers)

    def incremental(self):
        return self.answers.pop(0) if len(self.answers) > 1 else self.answers[0]

    def evaluate(self, values):
        return sum(values)


class VectorOnlyFull(zentrivox.UserEvalVector):
    """The same for a vector: outputs the sum and the largest input, defines no inc_recompute."""

    def __init__(self, answers):
        super().__init__()
        self.answers = list(answers)

    incremental = OnlyFull.incremental

    def recompute(self, values):
        return [sum(values), max(values, default=0.0)]


NO_INCREMENTAL_METHOD = {
    "term": (lambda env, xs, answers: env.user_defined_term(xs, OnlyFull(answers)),
             "OnlyFull.incremental() returned True, but the class defines no inc_evaluate(): define inc_evaluate() "
             "or let incremental() return False\n"),
    "vector": (lambda env, xs, answers: env.user_defined_vector(xs, VectorOnlyFull(answers), 2)[0],
               "VectorOnlyFull.incremental() returned True, but the class defines no inc_recompute(): define "
               "inc_recompute() or let incremental() return False\n"),
}


# An evaluator that answers incremental evaluations without the method that
# answers them would get the default's 0.0 (no change) silently: refused at
# the first evaluation that asks, when the term is made or during a solve.
@pytest.mark.parametrize("when", ["made", "solved"])
@pytest.mark.parametrize("make, text", NO_INCREMENTAL_METHOD.values(), ids=NO_INCREMENTAL_METHOD.keys())
def test_an_incremental_evaluator_without_its_incremental_method_is_refused(make, text, when, tmp_path):
    env = zentrivox.Env()
    xs = [env.ordinal(0, 9, 1) for _ in range(3)]
    with pytest.raises(PyExp) as info:
        t = make(env, xs, [True] if when == "made" else [False, True])
        start_at(env, t, [5, 1, 1], tmp_path)
    assert str(info.value) == text
    env.end()


def test_the_default_inc_evaluate_still_answers_a_python_call():
    assert OnlyFull([True]).inc_evaluate([0], [1.0], [2.0]) == 0.0


def test_an_integral_or_boolean_result_becomes_a_float():
    class Answers(zentrivox.UserEvalTerm):
        def __init__(self, value):
            super().__init__()
            self.result = value

        def incremental(self):
            return 0  # a number's truth value is accepted

        def evaluate(self, values):
            return self.result

    env = zentrivox.Env()
    assert env.user_defined_term([], Answers(3)).get_value() == 3.0
    assert env.user_defined_term([], Answers(True)).get_value() == 1.0
    env.end()


@pytest.mark.parametrize("method, result, text", [
    ("evaluate", "3", "Wrong.evaluate() must return a float, not str\n"),
    ("evaluate", None, "Wrong.evaluate() must return a float, not NoneType\n"),
    ("incremental", [True], "Wrong.incremental() must return a bool, not list\n"),
])
def test_results_of_the_wrong_type_are_refused(method, result, text):
    class Wrong(Summing):
        pass

    setattr(Wrong, method, lambda self, *args: result)
    env = zentrivox.Env()
    with pytest.raises(PyExp) as info:
        env.user_defined_term([env.continuous(0, 1)], Wrong())
    assert str(info.value) == text
    env.end()


def test_a_missing_pure_method_is_refused_when_the_term_is_made():
    class NoIncremental(zentrivox.UserEvalTerm):
        def evaluate(self, values):
            return 0.0

    env = zentrivox.Env()
    with pytest.raises(PyExp) as info:
        env.user_defined_term([env.continuous(0, 1)], NoIncremental())
    assert str(info.value) == 'Tried to call pure virtual function "UserEvalTerm::incremental"'
    env.end()


class Factory(zentrivox.UserTermFactory):
    """Hands out a new summing evaluator per request and forgets it."""

    def __init__(self):
        super().__init__()
        self.requests = 0
        self.made = []  # weak references to what it handed out

    def create_user_evaluator(self):
        self.requests += 1
        ev = Summing()
        self.made.append(weakref.ref(ev))
        return ev


@pytest.mark.parametrize("stochastic, random_input, requests", [
    (False, False, 1), (True, False, 2), (True, True, 1 + 10),
], ids=["deterministic environment", "deterministic inputs", "random input"])
def test_the_factory_is_asked_once_per_copy(stochastic, random_input, requests):
    env = zentrivox.Env(stochastic)
    inputs = [env.continuous(0, 1)]
    if stochastic:
        env.set_stochastic_parameters(10, 0)
        if random_input:
            inputs.append(env.continuous_uniform(0, 1))
    factory = Factory()
    env.user_defined_term(inputs, factory)
    assert factory.requests == requests
    assert len({id(made()) for made in factory.made}) == requests
    env.end()


def test_the_shared_evaluator_serves_every_scenario_copy():
    env = zentrivox.Env(True)
    env.set_stochastic_parameters(10, 0)
    r = env.continuous_uniform(0, 1)
    ev = Summing()
    t = env.user_defined_term([r], ev)
    assert ev.calls.count(("incremental",)) == 1 + 10
    assert not t.is_deterministic()
    assert t.get_values() == pytest.approx(r.get_values())
    env.end()


@pytest.mark.parametrize("result", [5, "evaluator", None], ids=["int", "str", "None"])
def test_a_factory_result_that_is_no_evaluator_is_refused(result):
    class Odd(zentrivox.UserTermFactory):
        def create_user_evaluator(self):
            return result

    env = zentrivox.Env()
    with pytest.raises(PyExp) as info:
        env.user_defined_term([env.continuous(0, 1)], Odd())
    assert str(info.value) == f"Odd.create_user_evaluator() must return a UserEvalTerm, not {type(result).__name__}\n"
    env.end()


def test_a_python_exception_in_a_callback_reaches_the_caller_as_itself():
    env = zentrivox.Env()
    x = env.continuous(0, 1)
    ev = Summing()
    ev.raise_on = "evaluate"
    with pytest.raises(Boom) as info:
        env.user_defined_term([x], ev)
    assert info.value.args == ("evaluate",)
    # The failed term left nothing behind: solving another model never calls it.
    ev.raise_on = None
    ev.calls.clear()
    env.minimize(x * 1, 0.05)
    assert ev.calls == []
    env.end()


def test_a_solve_interrupted_by_a_raising_evaluator_leaves_a_consistent_environment():
    class Flaky(Mirror):
        def __init__(self):
            super().__init__(9)
            self.fail_after = None

        def inc_evaluate(self, changed, previous, current):
            if self.fail_after is not None and self.incremental_calls >= self.fail_after:
                raise Boom("in the search")
            return super().inc_evaluate(changed, previous, current)

    env = zentrivox.Env()
    xs = [env.ordinal(0, 4, 0) for _ in range(9)]
    ev = Flaky()
    t = env.user_defined_term(xs, ev)
    shifted = t + 1
    ev.fail_after = 3
    with pytest.raises(Boom, match="in the search"):
        env.minimize(t, 0.3)
    ev.fail_after = None
    env.evaluate()
    values = [x.get_value() for x in xs]
    expected = sum((k + 1) * (v - 2) ** 2 for k, v in enumerate(values))
    assert t.get_value() == expected and shifted.get_value() == expected + 1
    assert env.minimize(t, 0.3) == t.get_value() == 0.0
    env.end()


class Pair(zentrivox.UserEvalVector):
    """Outputs the sum and the largest of its inputs, logging every call."""

    def __init__(self, answer=False):
        super().__init__()
        self.answer = answer
        self.calls = []

    def incremental(self):
        self.calls.append(("incremental",))
        return self.answer

    def recompute(self, values):
        self.calls.append(("recompute", values))
        return [sum(values), max(values, default=0.0)]


def test_the_vector_leaves_out_empty_handles_and_returns_one_term_per_output():
    env = zentrivox.Env()
    x, y = env.continuous(0, 5, 1), env.continuous(0, 5, 3)
    ev = Pair()
    total, largest = env.user_defined_vector([x, zentrivox.Term(), y], ev, 2)
    assert ev.calls == [("incremental",), ("recompute", [1.0, 3.0])]
    assert (total.get_value(), largest.get_value()) == (4.0, 3.0)
    with pytest.raises(PyExp, match="more values than there are outputs"):
        env.user_defined_vector([x], ev, 1)
    ev.calls.clear()
    assert env.user_defined_vector([], ev, 2)[1].get_value() == 0.0
    assert ev.calls == [("incremental",), ("recompute", [])]
    env.end()


def test_the_vector_follows_a_solve():
    env = zentrivox.Env()
    xs = [env.continuous(0, 5) for _ in range(4)]
    total, largest = env.user_defined_vector(xs, Pair(), 2)
    env.maximize(total - 2 * largest, 0.2)
    values = [x.get_value() for x in xs]
    assert total.get_value() == pytest.approx(sum(values))
    assert largest.get_value() == pytest.approx(max(values))
    env.end()


@pytest.mark.parametrize("recompute, inc_recompute, text", [
    ([1.0, 2.0, 3.0], None, "Error in user defined vector! recompute returned more values than there are outputs!\n"),
    ([1.0], ([0, 1], [5.0]),
     "Error in user defined vector! inc_recompute must return as many values as output positions!\n"),
    ([1.0], ([2], [5.0]), "Error in user defined vector! inc_recompute returned an output position out of range!\n"),
])
def test_vector_results_that_do_not_fit_the_outputs_are_refused(tmp_path, recompute, inc_recompute, text):
    class Scripted(zentrivox.UserEvalVector):
        def incremental(self):
            return True

        def recompute(self, values):
            return recompute

        def inc_recompute(self, changed, previous, current):
            return inc_recompute

    env = zentrivox.Env()
    xs = [env.ordinal(0, 9, 1) for _ in range(3)]
    with pytest.raises(PyExp) as info:
        outputs = env.user_defined_vector(xs, Scripted(), 2)
        start_at(env, outputs[0] + xs[0], [2, 1, 1], tmp_path)
    assert str(info.value) == text
    env.end()


@pytest.mark.parametrize("call", [
    lambda env, ev: env.user_defined_term([env.continuous(0, 1)], None),
    lambda env, ev: env.user_defined_term([None], ev),
    lambda env, ev: env.user_defined_vector([env.continuous(0, 1)], ev),
    lambda env, ev: env.user_defined_vector([env.continuous(0, 1)], Pair(), 2 ** 31),
    lambda env, ev: env.user_defined_vector([env.continuous(0, 1)], Summing(), 1),
], ids=["None evaluator", "None input", "no count", "count beyond int32", "term evaluator for a vector"])
def test_arguments_no_form_takes_raise_type_error(call):
    env = zentrivox.Env()
    with pytest.raises(TypeError):
        call(env, Summing())
    env.end()


def test_a_negative_count_raises_value_error_and_an_empty_term_handle_is_refused():
    env = zentrivox.Env()
    x = env.continuous(0, 1)
    with pytest.raises(ValueError):
        env.user_defined_vector([x], Pair(), -1)
    with pytest.raises(PyExp, match="Term is empty!"):
        env.user_defined_term([x, zentrivox.Term()], Summing())
    env.end()


def test_nothing_is_called_after_end():
    env = zentrivox.Env()
    x = env.continuous(0, 1)
    ev, factory, pair = Summing(), Factory(), Pair()
    env.end()
    assert isinstance(env.user_defined_term([x], ev), zentrivox.Term)
    assert isinstance(env.user_defined_term([x], factory), zentrivox.Term)
    assert env.user_defined_vector([x], pair, 2) == []
    assert ev.calls == [] and factory.requests == 0 and pair.calls == []


def test_callback_objects_live_until_their_environment_ends():
    env = zentrivox.Env()
    x = env.continuous(0, 4)
    ev, factory, pair = Summing(), Factory(), Pair()
    t = env.user_defined_term([x], ev) + env.user_defined_term([x], factory)
    total, _ = env.user_defined_vector([x], pair, 2)
    alive = [weakref.ref(ev), weakref.ref(factory), weakref.ref(pair)] + factory.made
    del ev, factory, pair
    gc.collect()
    assert all(ref() is not None for ref in alive)
    assert env.minimize(t + total, 0.2) == pytest.approx(0.0)
    env.end()
    gc.collect()
    assert all(ref() is None for ref in alive)


def test_a_term_that_outlives_its_env_object_still_reaches_its_evaluator():
    class Doubling(zentrivox.UserEvalTerm):
        def incremental(self):
            return False

        def evaluate(self, values):
            return 2 * values[0]

    class Counting(zentrivox.UserDistribution):
        def sample_n(self, n):
            return [float(k) for k in range(n)]

    def build():
        env = zentrivox.Env(True)
        env.set_stochastic_parameters(6, 0)
        return env.user_defined_term([env.user_distribution(Counting())], Doubling())

    t = build()
    gc.collect()
    assert t.get_values() == [0.0, 2.0, 4.0, 6.0, 8.0, 10.0]


@pytest.mark.parametrize("action", ["end", "minimize", "multi_objective"])
def test_a_callback_cannot_end_or_solve_the_environment_that_calls_it(action):
    class Meddling(zentrivox.UserEvalTerm):
        def __init__(self, env, target):
            super().__init__()
            self.env = env
            self.target = target

        def incremental(self):
            return False

        def evaluate(self, values):
            if action == "end":
                self.env.end()
            elif action == "minimize":
                self.env.minimize(self.target, 0.01)
            else:
                self.env.multi_objective([self.target], [1.0], [0.0], [False], 0.01)
            return 0.0

    env = zentrivox.Env()
    x = env.continuous(0, 1, 1)
    with pytest.raises(PyExp) as info:
        env.user_defined_term([x], Meddling(env, x))
    assert str(info.value) == "An environment cannot be ended or solved from inside one of its callbacks!\n"
    assert env.minimize(x, 0.05) == 0.0
    env.end()


@pytest.mark.parametrize("call, text", [
    ("env.user_defined_term([zentrivox.Term(), foreign], zentrivox.UserEvalTerm())",
     "UserDefined operator called on terms that do not share the same environment!\n"),
    ("env.user_defined_vector([x, foreign], zentrivox.UserEvalVector(), 1)",
     "UserDefined operator called on terms that do not share the same environment!\n"),
    ("env.user_defined_stochastic_term([foreign], zentrivox.UserStochTerm())",
     "UserDefinedStochastic operator called on terms that do not share the same environment!\n"),
    ("env.user_defined_stochastic_vector([foreign], zentrivox.UserStochVector(), 1)",
     "UserDefined operator called on terms that do not share the same environment!\n"),
], ids=["term", "vector", "stochastic term", "stochastic vector"])
def test_an_input_of_another_environment_ends_the_process(call, text):
    script = textwrap.dedent(f"""
        import zentrivox
        env, other = zentrivox.Env(True), zentrivox.Env(True)
        x, foreign = env.convert(1.0), other.convert(2.0)
        {call}
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert done.returncode == 231
    assert done.stderr == text
