"""Which portfolio keeps the worst losses smallest?

Ten assets have normally distributed returns. A portfolio holds the share
x_i / sum(x) of asset i; its loss in a future is minus its return. The model
minimises the conditional value at risk at 95% of the loss (the mean of the
worst 5% of futures) subject to an expected return of at least TARGET.

The check scores the found weights on all futures and compares them with
the exact optimum over the same futures: the Rockafellar-Uryasev linear
program, solved by the HiGHS command-line solver that the `highsbox`
package ships.

Run with optional numbers of futures and seconds:
`python3 examples/portfolio.py 100000 10`.
"""
import functools
import operator
import os
import subprocess
import sys
import tempfile

import highsbox

import zentrivox

MEANS = [0.020, 0.030, 0.040, 0.050, 0.060, 0.070, 0.080, 0.090, 0.100, 0.110]
STDEVS = [0.050, 0.070, 0.090, 0.110, 0.130, 0.160, 0.190, 0.220, 0.260, 0.300]
TARGET = 0.07
RATIO = 0.05


def total(terms):
    return functools.reduce(operator.add, terms)


def optimise(futures, seconds, seed=11):
    """The weights the search finds and the asset returns of every future."""
    env = zentrivox.Env(True)
    env.set_stochastic_parameters(futures, 0)
    env.seed(seed)
    returns = [env.normal(m, s) for m, s in zip(MEANS, STDEVS)]
    holdings = [env.continuous(0, 1, 1.0) for _ in MEANS]
    size = total(holdings)
    loss = total(r * x for r, x in zip(returns, holdings)) * -1 / size
    env.enforce_geq(total(x * m for x, m in zip(holdings, MEANS)) / size, TARGET)
    env.minimize(env.aggregate_cvar(loss, RATIO, True), seconds)
    amounts = [x.get_value() for x in holdings]
    weights = [a / sum(amounts) for a in amounts]
    samples = [r.get_values() for r in returns]
    env.end()
    return weights, samples


def tail_mean(weights, samples):
    """The mean of the worst RATIO share of the losses over all futures."""
    futures = len(samples[0])
    losses = sorted((-sum(w * s[j] for w, s in zip(weights, samples)) for j in range(futures)), reverse=True)
    worst = round(futures * RATIO)
    return sum(losses[:worst]) / worst


def exact_optimum(samples):
    """min t + sum z_j / (RATIO N) with z_j >= -r_j.w - t, z >= 0, sum w = 1,
    means.w >= TARGET, w >= 0: the least tail mean over these futures."""
    futures = len(samples[0])
    n = len(MEANS)
    weight = 1.0 / (RATIO * futures)
    lines = ["Minimize", " obj: t + " + " + ".join(f"{weight!r} z{j}" for j in range(futures)), "Subject To"]
    for j in range(futures):
        terms = " ".join(f"{s[j]:+.17g} w{i}" for i, s in enumerate(samples))
        lines.append(f" c{j}: z{j} + t {terms} >= 0")
    lines.append(" budget: " + " + ".join(f"w{i}" for i in range(n)) + " = 1")
    lines.append(" target: " + " + ".join(f"{m!r} w{i}" for i, m in enumerate(MEANS)) + f" >= {TARGET!r}")
    lines += ["Bounds", " t free", "End"]
    with tempfile.TemporaryDirectory() as work:
        model = os.path.join(work, "cvar.lp")
        solution = os.path.join(work, "cvar.sol")
        with open(model, "w") as f:
            f.write("\n".join(lines) + "\n")
        library = highsbox.highs_lib_dir()
        run_env = dict(os.environ, LD_LIBRARY_PATH=os.pathsep.join(filter(None, [library, os.environ.get("LD_LIBRARY_PATH")])))
        subprocess.run([highsbox.highs_bin_path(), "--model_file", model, "--solution_file", solution],
                       check=True, capture_output=True, env=run_env, cwd=work)
        with open(solution) as f:
            for line in f:
                if line.startswith("Objective"):
                    return float(line.split()[-1])
    raise RuntimeError("HiGHS wrote no objective")


def main(futures=100000, seconds=10.0):
    weights, samples = optimise(futures, seconds)
    found = tail_mean(weights, samples)
    best = exact_optimum(samples)
    print("weights", " ".join(f"{w:.3f}" for w in weights))
    print(f"expected return {sum(w * m for w, m in zip(weights, MEANS)):.4f} (target {TARGET})")
    print(f"CVaR 95% found {found:.5f}, exact optimum {best:.5f}, gap {found - best:.5f}")
    return weights, found, best


if __name__ == "__main__":
    main(*(int(a) if i == 0 else float(a) for i, a in enumerate(sys.argv[1:])))
