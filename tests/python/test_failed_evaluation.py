"""An evaluation over the futures that a user callback stops part way leaves
the model so that the next evaluation gives the values a fresh model gives."""
import random

import pytest

import zentrivox

FUTURES = 400


class Refused(Exception):
    """What the counting callback raises."""


class Counting(zentrivox.UserEvalTerm):
    """x * r + 1, raising at the call `fail_at` of all its factory's evaluators."""

    def __init__(self, factory):
        super().__init__()
        self.factory = factory

    def incremental(self):
        return False

    def evaluate(self, xs):
        f = self.factory
        f.calls += 1
        if f.calls == f.fail_at:
            raise Refused("evaluate")
        return xs[0] * xs[1] + 1


class Factory(zentrivox.UserTermFactory):
    def __init__(self):
        super().__init__()
        self.calls, self.fail_at = 0, None

    def create_user_evaluator(self):
        return Counting(self)


def build(env, factory, seed):
    """A random model: a long sum of which few inputs move with the futures
    (so it is updated from the moves), beside a user term over random data."""
    rng = random.Random(seed)
    x = env.continuous(0, 1, 0.3)
    data = [env.normal(0.5, 0.2) for _ in range(rng.randint(1, 3))]
    g = env.user_defined_term([x, data[0], env.convert(1.0), env.convert(2.0)], factory)
    moving = [x * r + j for j, r in enumerate(data)] + [g * rng.choice(data)]
    if rng.random() < 0.5:
        moving.append(env.min([x, rng.choice(data)]))
    s = env.sum([x * j for j in range(rng.randint(5, 30))] + moving)
    return [env.aggregate_mean(s), env.aggregate_max(s), env.aggregate_mean(g),
            env.aggregate_min(moving[0] * s)]


def values(seed, fail_at):
    env = zentrivox.Env(True)
    env.set_stochastic_parameters(FUTURES, 0.99)
    env.seed(7)
    factory = Factory()
    terms = build(env, factory, seed)
    if fail_at is not None:
        factory.fail_at = factory.calls + fail_at
        with pytest.raises(Refused):
            env.evaluate()
        factory.fail_at = None
    env.evaluate()
    out = [t.get_value() for t in terms]
    env.end()
    return out


@pytest.mark.parametrize("seed", range(12))
def test_an_evaluation_stopped_part_way_leaves_the_next_one_true(seed):
    fail_at = random.Random(1000 + seed).randint(1, FUTURES - 1)
    # A recomputation from scratch may round the last digit otherwise than the updates did.
    assert values(seed, fail_at) == pytest.approx(values(seed, None), rel=1e-12)
