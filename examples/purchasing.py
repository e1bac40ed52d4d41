"""Buying stock for a market stall: which supplier, how many units.

Three suppliers sell the same good at different unit prices and delivery
fees. Every supplier grants the same quantity discount by tier, and delivers
free from 40 units on. The stall sells at a fixed price but only as many
units as the market demands. The model picks the supplier with a switch
condition, the discount tier with an interval condition and the capped sales
and the delivery fee with if-then-else, then checks the plan the search finds
against the best plan found by trying every supplier and every quantity.
"""
import sys

import zentrivox

# name, unit price, delivery fee
SUPPLIERS = [("Arden", 7.0, 60), ("Brisk", 6.2, 140), ("Corvo", 6.6, 90)]
# lowest and highest quantity of a tier, its discount rate
TIERS = [(0, 14, 0.0), (15, 29, 0.06), (30, 60, 0.12)]
MOST_UNITS = 60
FREE_DELIVERY_FROM = 40
SALE_PRICE = 11.0
DEMAND = 36


def profit_of(supplier, units):
    """The profit of a plan, computed directly."""
    _, unit_price, fee = SUPPLIERS[supplier]
    rate = sum(r for low, high, r in TIERS if low <= units <= high)
    sold = min(units, DEMAND)
    delivery = 0 if units >= FREE_DELIVERY_FROM else fee
    return sold * SALE_PRICE - units * unit_price * (1 - rate) - delivery


def main(time_limit=1.0):
    env = zentrivox.Env()
    supplier = env.categorical(0, len(SUPPLIERS) - 1)
    units = env.ordinal(0, MOST_UNITS)

    # Case k of the switch condition holds while supplier k is chosen.
    chosen = env.switch_condition(supplier, len(SUPPLIERS))
    unit_price = sum(env.bool(chosen, k) * price for k, (_, price, _) in enumerate(SUPPLIERS))
    fee = sum(env.bool(chosen, k) * charge for k, (_, _, charge) in enumerate(SUPPLIERS))
    # The tier indicators watch the quantity.
    tier = env.interval_condition(units)
    rate = sum(env.bool(tier, low, high) * r for low, high, r in TIERS)

    sold = env.if_(units <= DEMAND, units, DEMAND)
    delivery = env.if_(units >= FREE_DELIVERY_FROM, 0, fee)
    profit = sold * SALE_PRICE - units * unit_price * (1 - rate) - delivery

    best = env.maximize(profit, time_limit)
    pick, count = int(supplier.get_value()), int(units.get_value())
    enumerated = max(profit_of(s, q) for s in range(len(SUPPLIERS)) for q in range(MOST_UNITS + 1))

    print(f"Supplier: {SUPPLIERS[pick][0]}")
    print(f"Units bought: {count} (sold: {int(sold.get_value())})")
    print(f"Profit: {best:.2f}")
    print(f"Best profit over every plan: {enumerated:.2f}")
    agrees = abs(best - profit_of(pick, count)) < 1e-9 and abs(best - enumerated) < 1e-9
    print("The search found the best plan." if agrees else "The search missed the best plan.")
    env.end()
    return agrees


if __name__ == "__main__":
    sys.exit(0 if main(float(sys.argv[1]) if len(sys.argv) > 1 else 1.0) else 1)
