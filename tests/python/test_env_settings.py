import subprocess
import sys
import textwrap

import pytest

import zentrivox
from zentrivox import Env, PyExp


@pytest.mark.parametrize("call", [
    lambda env, x: env.set_parallel_coordination_parameters(2.5, 10.0),
    lambda env, x: env.set_parallel_coordination_parameters(coordinationInterval=5, initialCoordinationAfter=-1),
    lambda env, x: env.set_stochastic_parameters(1000, 0.5),
    lambda env, x: env.set_stochastic_parameters(10, 2),
    lambda env, x: env.seed(-1),
    lambda env, x: env.seed(True),
    lambda env, x: env.remove_categorical(env.convert(0), x, 3),
    lambda env, x: env.remove_categorical([env.convert(0), x <= 2], (x, x), [3, 4]),
    lambda env, x: env.clean_solution(),
    lambda env, x: env.clean_solution(maxIter=3),
    lambda env, x: env.prune_seeds(),
    lambda env, x: env.do_not_prune_seeds(),
    lambda env, x: env.set_report(10.0),
    lambda env, x: env.set_report(10, terms=[x], names=["x"]),
    lambda env, x: env.set_report(interval=1.5, names=[], terms=[]),
])
def test_accepted_settings_leave_a_solvable_model(env, call):
    x = env.categorical(0, 5, 1)
    assert call(env, x) is None
    env.maximize(x, 0.05, 1)
    assert env.get_status() == zentrivox.bounded


@pytest.mark.parametrize("call", [
    lambda env, x: env.set_parallel_coordination_parameters(5.0),
    lambda env, x: env.set_stochastic_parameters(futures=10, speed=0.5),
    lambda env, x: env.set_stochastic_parameters(2**31, 0.5),
    lambda env, x: env.seed(2**31),
    lambda env, x: env.seed(1.0),
    lambda env, x: env.remove_categorical(x, x, 2.0),
    lambda env, x: env.remove_categorical([x], [x], 3),
    lambda env, x: env.clean_solution(3.0),
    lambda env, x: env.clean_solution(2**31),
    lambda env, x: env.get_status(1),
    lambda env, x: env.set_report(terms=[x], names=["x"]),
    lambda env, x: env.set_report(1.0, [x], "x"),
    lambda env, x: env.set_report(1.0, [None], ["x"]),
    lambda env, x: env.version(1),
])
def test_arguments_no_form_takes(env, call):
    with pytest.raises(TypeError):
        call(env, env.categorical(0, 5))


@pytest.mark.parametrize("call, text", [
    (lambda env, x: env.set_report(10.0, [x], []),
     "Error in set_report! The vectors of terms and their associated IDs must have the same length!\n"),
    (lambda env, x: env.set_report(10.0, [], ["x"]),
     "Error in set_report! The vectors of terms and their associated IDs must have the same length!\n"),
    (lambda env, x: env.set_report(10.0, [zentrivox.Term()], ["x"]), "Term is empty!\n"),
])
def test_refused_settings(env, call, text):
    with pytest.raises(PyExp) as info:
        call(env, env.continuous(0, 1))
    assert str(info.value) == text


def test_stochastic_parameters_need_a_future(env):
    with pytest.raises(PyExp):
        env.set_stochastic_parameters(0, 0.5)


def test_counters_and_status_of_a_new_and_a_solved_environment(env):
    assert env.get_status() == zentrivox.unoptimized
    assert env.get_status() == zentrivox.StatusType.unoptimized
    assert (env.get_number_variables(), env.get_number_constraints()) == (0, 0)
    x = env.ordinal(0, 4)
    y = env.continuous(0, 1)
    env.enforce_leq(x + y, 3)
    assert (env.get_number_variables(), env.get_number_constraints()) == (2, 1)
    before = env.get_number_evaluations()
    env.maximize(x, 0.1, 3)
    assert env.get_number_evaluations() > before
    assert env.get_status() == zentrivox.bounded


def test_version_and_end_outlive_the_environment():
    env = Env()
    assert env.version() == "Calderune Vekton Version 2.0.0"
    assert "Solver Version" in Env.version.__doc__
    env.end()
    env.end()
    assert env.version() == "Calderune Vekton Version 2.0.0"
    for call in (lambda: env.seed(3), lambda: env.get_status(), lambda: env.set_report(1.0),
                 lambda: env.get_number_variables(), lambda: env.clean_solution()):
        with pytest.raises(PyExp, match="^Environment has been ended!\n$"):
            call()


def test_removal_lists_of_unequal_length_end_the_process():
    script = textwrap.dedent("""
        import zentrivox
        env = zentrivox.Env()
        x = env.categorical(0, 5)
        env.remove_categorical([x, x], [x], [1])
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert done.returncode == 231
    assert done.stdout == "Error in Env::Remove_categorical!\nVector sizes do not match\n"


def test_blocked_variables_keep_their_value(env):
    x, y = env.ordinal(0, 10, 2), env.ordinal(0, 10)
    env.variable_block(x, env.convert(True))
    env.variable_priority(y, env.convert(3))
    env.maximize(x + y, 0.3, 20)
    assert (x.get_value(), y.get_value()) == (2.0, 10.0)


@pytest.mark.parametrize("method, refusal", [
    ("variable_priority", "Must provide a variable to set variable priority!"),
    ("variable_block", "Must provide a variable to block with variable_block!"),
])
def test_priorities_and_blocks_need_a_variable(env, method, refusal):
    x = env.ordinal(0, 10)
    with pytest.raises(PyExp) as info:
        getattr(env, method)(x + 1, env.convert(1))
    assert str(info.value) == refusal
    with pytest.raises(PyExp, match="^Term is empty!\n$"):
        getattr(env, method)(x, zentrivox.Term())
    with pytest.raises(TypeError):
        getattr(env, method)(x, 1)


def test_evaluate_keeps_every_term_current(env):
    x = env.continuous(0, 4, 3)
    square = env.sqr(x)
    assert env.evaluate() is None
    assert square.get_value() == 9.0
    assert "Evaluate all terms" in Env.evaluate.__doc__


REMOVAL_REFUSAL = ("Error in Env::Remove_categorical! The variable argument must be a decision variable of this "
                   "environment!\n")


@pytest.mark.parametrize("add_rules", [
    lambda env, x: env.remove_categorical(env.convert(False), x <= 2, 5),
    lambda env, x: env.remove_categorical(env.convert(False), x + 0, 5),
    lambda env, x: env.remove_categorical(env.convert(False), env.convert(5), 5),
    lambda env, x: env.remove_categorical([env.convert(False)] * 2, [x, env.sqr(x)], [5, 4]),
])
def test_removal_rules_need_a_decision_variable(env, add_rules):
    x = env.categorical(0, 5)
    with pytest.raises(PyExp) as info:
        add_rules(env, x)
    assert str(info.value) == REMOVAL_REFUSAL
    # Nothing was stored: the solve runs and every value stays allowed.
    assert env.maximize(x, 0.2) == 5.0


@pytest.mark.parametrize("add_rules, best", [
    (lambda env, x: None, 5.0),
    (lambda env, x: env.remove_categorical(env.convert(False), x, 5), 4.0),
    (lambda env, x: env.remove_categorical(env.convert(True), x, 5), 5.0),
    (lambda env, x: env.remove_categorical([env.convert(False)] * 2, [x, x], [5, 4]), 3.0),
])
def test_removal_rules_take_values_from_the_search(env, add_rules, best):
    x = env.categorical(0, 5)
    add_rules(env, x)
    assert env.maximize(x, 0.2) == best
    assert x.get_value() == best


def test_sampled_futures_stay_fixed_once_terms_hold_a_copy_per_future():
    # Before, the second index got another number of copies than the first
    # and adding the two ended the process with an engine-consistency text.
    script = textwrap.dedent("""
        import zentrivox
        env = zentrivox.Env(True)
        env.set_stochastic_parameters(1000, 0)
        canvas = env.canvas([1.0, 2.0, 3.0])
        x = env.ordinal(0, 2)
        first = env.index([x], canvas)
        try:
            env.set_stochastic_parameters(1000, 0.5)
        except zentrivox.PyExp as error:
            print(str(error), end="")
        env.set_stochastic_parameters(1000, 0)
        second = env.index([x], canvas)
        total = first + second
        env.evaluate()
        print("|", total.get_value())
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stdout + done.stderr
    assert done.stdout.startswith(
        "Error in set_stochastic_parameters! The number of sampled futures cannot change once terms with one copy "
        "per sampled future were made!\n|")
    assert done.stdout.endswith("| 2.0\n")
