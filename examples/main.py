"""A week's production plan for a small furniture workshop.

The workshop makes chairs, tables and shelves in batches of a fixed size.
Each batch needs machine hours and carpentry hours and sells at a known
margin; the market takes only so many batches of each product. The machine
runs one, two or three shifts a week: more shifts mean more machine hours but
cost a fixed premium. The plan chooses the number of batches of each product
and the shift pattern to earn the most.
"""
import zentrivox

# name, units per batch, margin per unit, machine hours and carpentry hours per batch, batches the market takes
PRODUCTS = [
    ("chairs", 12, 9.0, 3, 6, 12),
    ("tables", 4, 40.0, 5, 9, 6),
    ("shelves", 8, 14.0, 2, 4, 10),
]
MACHINE_HOURS_PER_SHIFT = 30
CARPENTRY_HOURS = 110
# weekly premium of running 1, 2 or 3 shifts
SHIFT_PREMIUM = {1: 0, 2: 180, 3: 520}
TIME_LIMIT = 2.0


def main():
    env = zentrivox.Env()

    batches = {name: env.ordinal(0, most) for name, _, _, _, _, most in PRODUCTS}
    shifts = env.categorical(1, 3)

    margin = sum(batches[name] * (size * per_unit) for name, size, per_unit, _, _, _ in PRODUCTS)
    machine = sum(batches[name] * hours for name, _, _, hours, _, _ in PRODUCTS)
    carpentry = sum(batches[name] * hours for name, _, _, _, hours, _ in PRODUCTS)
    premium = sum((shifts == count) * cost for count, cost in SHIFT_PREMIUM.items())

    env.enforce_leq(machine, shifts * MACHINE_HOURS_PER_SHIFT, "machine hours")
    env.enforce_leq(carpentry, CARPENTRY_HOURS, "carpentry hours")

    # Without an upper bound to reach, the search uses the whole time limit
    # and ends with the status `timeout`, keeping the best plan it found.
    profit = margin - premium
    best = env.maximize(profit, TIME_LIMIT)

    print("Production plan")
    for name, size, _, _, _, _ in PRODUCTS:
        count = int(batches[name].get_value())
        print(f"  {name:8s} {count:3d} batches ({count * size} units)")
    print(f"  shifts   {int(shifts.get_value()):3d}")
    print(f"Machine hours used:   {machine.get_value():.0f} of {shifts.get_value() * MACHINE_HOURS_PER_SHIFT:.0f}")
    print(f"Carpentry hours used: {carpentry.get_value():.0f} of {CARPENTRY_HOURS}")
    print(f"Profit: {best:.2f}")
    print(f"Status: {env.get_status().name}")
    env.end()


if __name__ == "__main__":
    main()
