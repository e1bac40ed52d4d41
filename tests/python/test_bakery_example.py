import re
import subprocess
import sys

from conftest import EXAMPLES, load_example

EXAMPLE = EXAMPLES / "bakery.py"


def test_simulated_profits_and_sell_outs_match_the_exact_expectations():
    bakery = load_example("bakery")
    futures = 20000
    simulated = bakery.simulate(futures)
    assert list(simulated) == list(bakery.STOCKS)
    for stock, (profit, sold_out, error) in simulated.items():
        exact_profit, exact_sold_out = bakery.exact(stock)
        assert abs(profit - exact_profit) <= 6 * error
        assert abs(sold_out - exact_sold_out) <= 6 * (exact_sold_out * (1 - exact_sold_out) / futures) ** 0.5
    chosen = max(simulated, key=lambda s: simulated[s][0])
    best = max(bakery.exact(s)[0] for s in bakery.STOCKS)
    assert best - bakery.exact(chosen)[0] <= 0.5


def test_the_example_runs_as_a_script():
    done = subprocess.run([sys.executable, str(EXAMPLE), "2000"], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    rows = re.findall(r"^ +(\d+) +(-?[\d.]+) +(-?[\d.]+) +([\d.]+) +([\d.]+)$", done.stdout, re.M)
    assert [int(r[0]) for r in rows] == list(range(110, 135, 2))
    assert "Best stock by the exact expectation: 122" in done.stdout
