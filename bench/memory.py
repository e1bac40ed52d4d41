"""Memory per term of models built from Python.

    PYTHONPATH=build/python python3 bench/memory.py [sizes...]

Builds the three models of `bench/incremental` (wide sum of products, deep
chain, many constraints) through the operators and members a script would
use, each size in a fresh interpreter, and prints the growth of the resident
set over the import divided by the model's terms. The script keeps what a
user naturally keeps: the lists of variables, the objective and, for the
constraints, the total violation; intermediate handles are dropped.
"""
import random
import subprocess
import sys


def resident_bytes():
    """VmRSS of this process in bytes."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmRSS in /proc/self/status")


def wide_sum_of_products(env, terms):
    """sum_i x_i * y_i over k pairs: 3k + 1 terms."""
    k = max(1, (terms - 1) // 3)
    draw = random.Random(11)
    xs = [env.continuous(0, 10, draw.uniform(0, 10)) for _ in range(k)]
    ys = [env.continuous(1, 2, draw.uniform(1, 2)) for _ in range(k)]
    objective = env.sum([x * y for x, y in zip(xs, ys)])
    return 3 * k + 1, (xs, ys, objective)


def deep_chain(env, terms):
    """t_1 = x_0 + x_1, t_i = t_(i-1) + x_i: 2k - 1 terms."""
    k = max(2, terms // 2)
    draw = random.Random(12)
    xs = [env.continuous(0, 1, draw.uniform(0, 1)) for _ in range(k)]
    chain = xs[0]
    for x in xs[1:]:
        chain = chain + x
    return 2 * k - 1, (xs, chain)


def many_constraints(env, terms):
    """k constraints x_i + x_(i+1 mod k) == 1, their total violation and the
    objective sum_i x_i: 3k + 3 terms."""
    k = max(2, terms // 4)
    draw = random.Random(13)
    xs = [env.continuous(0, 1, draw.uniform(0, 1)) for _ in range(k)]
    one = env.convert(1.0)
    for i in range(k):
        env.enforce_eq(xs[i] + xs[(i + 1) % k], one)
    return 3 * k + 3, (xs, env.infeasbility(), env.sum(xs))


MODELS = {
    "wide sum of products": wide_sum_of_products,
    "deep chain": deep_chain,
    "many constraints": many_constraints,
}


def measure(model, size):
    """Prints `terms bytes-per-term` of one model built at one size."""
    import zentrivox

    before = resident_bytes()
    env = zentrivox.Env()
    terms, kept = MODELS[model](env, size)
    print(terms, (resident_bytes() - before) / terms)
    del kept


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--one":
        measure(sys.argv[2], int(sys.argv[3]))
        return
    sizes = [int(s) for s in sys.argv[1:]] or [100000, 1000000]
    print("| model | terms | bytes/term (RSS over import) |")
    print("| ----- | ----- | ---------------------------- |")
    for model in MODELS:
        for size in sizes:
            done = subprocess.run([sys.executable, __file__, "--one", model, str(size)], capture_output=True,
                                  text=True, check=True)
            terms, per_term = done.stdout.split()
            print(f"| {model} | {terms} | {float(per_term):.0f} |")


if __name__ == "__main__":
    main()
