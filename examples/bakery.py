"""How many loaves should a bakery bake?

Each morning the bakery bakes a number of loaves at a cost of 1.20 each and
sells them at 3.00; loaves left in the evening are thrown away. Demand is
uncertain: 240 customers pass by, each buys a loaf with probability one half.
The model draws the demand once per future, builds for each candidate stock
the day's profit and whether the bakery sold out, and reads both over the
futures with `get_values`. The Monte Carlo estimates are then compared with
the exact expectations over the binomial distribution of demand.

Run with an optional number of futures: `python3 examples/bakery.py 100000`.
"""
import math
import sys

import zentrivox

PRICE = 3.00
COST = 1.20
CUSTOMERS = 240
BUY_PROBABILITY = 0.5
STOCKS = range(110, 135, 2)


def exact(stock):
    """Expected profit and probability of selling out, summed over the demand's distribution."""
    profit = sold_out = 0.0
    for demand in range(CUSTOMERS + 1):
        p = math.comb(CUSTOMERS, demand) * BUY_PROBABILITY**demand * (1 - BUY_PROBABILITY) ** (CUSTOMERS - demand)
        profit += p * (PRICE * min(stock, demand) - COST * stock)
        sold_out += p * (demand >= stock)
    return profit, sold_out


def simulate(futures):
    """Per stock: the mean profit and the share of futures that sold out, and
    the standard error of the mean profit."""
    env = zentrivox.Env(True)
    env.set_stochastic_parameters(futures, 0)
    demand = env.binomial(BUY_PROBABILITY, CUSTOMERS)
    results = {}
    for stock in STOCKS:
        sold = demand - env.max_0(demand - stock)  # min(demand, stock)
        profits = (PRICE * sold - COST * stock).get_values()
        sold_out = (demand >= stock).get_values()
        mean = sum(profits) / futures
        spread = math.sqrt(sum((p - mean) ** 2 for p in profits) / (futures - 1) / futures)
        results[stock] = (mean, sum(sold_out) / futures, spread)
    env.end()
    return results


def main(futures=20000):
    simulated = simulate(futures)
    print(f"{'stock':>5} {'profit (simulated)':>19} {'profit (exact)':>15} {'sold out (sim.)':>16} {'(exact)':>8}")
    for stock, (profit, sold_out, _) in simulated.items():
        exact_profit, exact_sold_out = exact(stock)
        print(f"{stock:5d} {profit:19.3f} {exact_profit:15.3f} {sold_out:16.3f} {exact_sold_out:8.3f}")
    chosen = max(simulated, key=lambda s: simulated[s][0])
    best = max(STOCKS, key=lambda s: exact(s)[0])
    print(f"Best stock by simulation: {chosen} (exact expected profit {exact(chosen)[0]:.3f})")
    print(f"Best stock by the exact expectation: {best} (expected profit {exact(best)[0]:.3f})")
    return simulated


if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 20000)
