import pytest

import zentrivox


@pytest.fixture
def env():
    environment = zentrivox.Env()
    yield environment
    environment.end()


def is_integer_kind(term):
    """True when the term's value is a 64-bit integer: integer sums wrap
    around at 2**63, double sums do not."""
    probe = term - term + 2**62 + 2**62
    return probe.get_value() < 0
