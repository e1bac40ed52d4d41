"""Memory per term of models built from Python.

    PYTHONPATH=build/python python3 bench/memory.py [sizes...]

Builds the three models of `bench/incremental` (wide sum of products, deep
chain, many constraints) and a sum of squares `sum_i (x_i - i mod 7)^2`
through the operators and members a script would use, each size in a fresh
interpreter, and prints the growth of the resident set over the import
divided by the model's terms. The script keeps what a user naturally keeps:
the lists of variables, the objective and, for the constraints, the total
violation; intermediate handles are dropped, but for the last model, the
sum of squares again with its list of squares kept.

A second table shows what a stochastic environment holds before and after a
solve: the model of `stochastic_search.py` widened to 10^4 variables over
100 futures, the heap in use (malloc's count, which memory given back to the
allocator leaves) after the build, after a solve of one second and after
`evaluate()`.

With `--slots [terms...]` it prints instead what the scenario slots cost:
the model of `futures.cpp` (10 uniform random data, products x_i * r_(i mod
10), their sum and its mean over the futures) with n + 1 terms the data
reach, each held in every one of the 300 scenario slots, built from Python
in a fresh interpreter per size; the heap in use over the import after the
build, in MiB and per reached term and slot.
"""
import ctypes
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


def sum_of_squares(env, terms):
    """sum_i (x_i - i mod 7)^2 over k variables, one list sum: 3k + 1 terms."""
    k = max(1, (terms - 1) // 3)
    xs = [env.continuous(0, 10, 5.0) for _ in range(k)]
    return 3 * k + 1, (xs, env.sum([env.sqr(x - (i % 7)) for i, x in enumerate(xs)]))


def sum_of_kept_squares(env, terms):
    """The sum of squares, its list of squares kept beside the variables: 3k + 1 terms."""
    k = max(1, (terms - 1) // 3)
    xs = [env.continuous(0, 10, 5.0) for _ in range(k)]
    squares = [env.sqr(x - (i % 7)) for i, x in enumerate(xs)]
    return 3 * k + 1, (xs, squares, env.sum(squares))


MODELS = {
    "wide sum of products": wide_sum_of_products,
    "deep chain": deep_chain,
    "many constraints": many_constraints,
    "sum of squares": sum_of_squares,
    "sum of squares, list kept": sum_of_kept_squares,
}


def measure(model, size):
    """Prints `terms bytes-per-term` of one model built at one size."""
    import zentrivox

    before = resident_bytes()
    env = zentrivox.Env()
    terms, kept = MODELS[model](env, size)
    print(terms, (resident_bytes() - before) / terms)
    del kept


def heap_in_use():
    """Bytes malloc has handed out and not taken back (mallinfo2)."""

    class MallInfo2(ctypes.Structure):
        _fields_ = [(name, ctypes.c_size_t) for name in
                    ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                     "keepcost")]

    mallinfo2 = ctypes.CDLL(None).mallinfo2
    mallinfo2.restype = MallInfo2
    info = mallinfo2()
    return info.uordblks + info.hblkhd


def stochastic_holdings():
    """Prints `built solved evaluated`: the heap in use in MB over the import."""
    import zentrivox

    before = heap_in_use()
    env = zentrivox.Env(True)
    env.set_stochastic_parameters(100, 0)
    data = [env.continuous_uniform(0, 1) for _ in range(10)]
    xs = [env.continuous(0, 10, 1.0) for _ in range(10000)]
    mean = env.aggregate_mean(env.sum([x * data[i % 10] for i, x in enumerate(xs)]))
    built = heap_in_use()
    env.minimize(mean, 1.0)
    solved = heap_in_use()
    env.evaluate()
    evaluated = heap_in_use()
    print(*((m - before) / 2**20 for m in (built, solved, evaluated)))


def slot_holdings(terms):
    """Prints `heap-MiB bytes-per-term-and-slot` of the futures model with `terms` random-reached terms."""
    import zentrivox

    before = heap_in_use()
    env = zentrivox.Env(True)
    data = [env.continuous_uniform(0, 1) for _ in range(10)]
    xs = [env.continuous(0, 10, 1.0) for _ in range(terms - 1)]
    mean = env.aggregate_mean(env.sum([x * data[i % 10] for i, x in enumerate(xs)]))
    held = heap_in_use() - before
    print(held / 2**20, held / terms / 300)
    del mean


def print_slots(sizes):
    """The table of --slots, one fresh interpreter per size."""
    print("| random-reached terms, 300 slots | heap MiB (Python) | bytes/term/slot (Python) |")
    print("| ------------------------------- | ----------------- | ------------------------ |")
    for terms in sizes:
        done = subprocess.run([sys.executable, __file__, "--slot-model", str(terms)], capture_output=True, text=True,
                              check=True)
        held, per_term_slot = (float(m) for m in done.stdout.split())
        print(f"| {terms} | {held:.0f} | {per_term_slot:.1f} |")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--one":
        measure(sys.argv[2], int(sys.argv[3]))
        return
    if len(sys.argv) == 2 and sys.argv[1] == "--stochastic":
        stochastic_holdings()
        return
    if len(sys.argv) == 3 and sys.argv[1] == "--slot-model":
        slot_holdings(int(sys.argv[2]))
        return
    if len(sys.argv) >= 2 and sys.argv[1] == "--slots":
        print_slots([int(s) for s in sys.argv[2:]] or [1000, 10000, 50000])
        return
    sizes = [int(s) for s in sys.argv[1:]] or [100000, 1000000]
    print("| model, terms | bytes/term (RSS over import) |")
    print("| ------------ | ---------------------------- |")
    for model in MODELS:
        for size in sizes:
            done = subprocess.run([sys.executable, __file__, "--one", model, str(size)], capture_output=True,
                                  text=True, check=True)
            terms, per_term = done.stdout.split()
            print(f"| {model}, {terms} | {float(per_term):.0f} |")
    done = subprocess.run([sys.executable, __file__, "--stochastic"], capture_output=True, text=True, check=True)
    built, solved, evaluated = (float(m) for m in done.stdout.split())
    print()
    print("| stochastic environment, 10^4 variables | heap MB built | after a solve | after evaluate() |")
    print("| -------------------------------------- | ------------- | ------------- | ---------------- |")
    print(f"| model of stochastic_search.py, 100 futures | {built:.1f} | {solved:.1f} | {evaluated:.1f} |")


if __name__ == "__main__":
    main()
