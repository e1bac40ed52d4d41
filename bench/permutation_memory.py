"""Memory of a permutation, this tree beside an earlier commit.

    python3 bench/permutation_memory.py [--before REV] [--runs N] [sizes...]

Builds the Python module twice, in Release, into temporary folders: from the
working tree ("after") and from REV ("before", default HEAD~1, checked out
as a temporary git worktree). Then, for each size n (default 10^3, 10^4,
2*10^4), each build makes `permutation(n)` in N fresh interpreters (default
3) and the growth of the resident set over the call is read; the table shows
the minimum and median in MiB of each side. A permutation whose position
lists are each held in full takes 16 n^2 bytes for them alone.
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]

# Run in a fresh interpreter with the module on its path: prints the growth
# of the resident set, in bytes, over making one permutation.
ONE_RUN = """
import sys, zentrivox
def resident():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmRSS:"))
env = zentrivox.Env()
start = resident()
permutation = env.permutation(int(sys.argv[1]))
print(resident() - start)
"""


def build_module(source, build):
    """Configures and builds the Python module of `source` into `build`; returns its python folder."""
    launcher = ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"] if shutil.which("ccache") else []
    subprocess.run(["cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DZENTRIVOX_TESTS=OFF",
                    "-DZENTRIVOX_BENCH=OFF", f"-DPython_EXECUTABLE={sys.executable}", *launcher],
                   check=True, capture_output=True)
    subprocess.run(["cmake", "--build", build, "-j", os.environ.get("JOBS", "3")], check=True, capture_output=True)
    return pathlib.Path(build) / "python"


def growth(module, n):
    """Bytes the resident set grows by while one interpreter makes permutation(n)."""
    done = subprocess.run([sys.executable, "-c", ONE_RUN, str(n)], capture_output=True, text=True, check=True,
                          env={**os.environ, "PYTHONPATH": str(module)})
    return int(done.stdout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--before", default="HEAD~1")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("sizes", nargs="*", type=int, default=[1000, 10000, 20000])
    args = parser.parse_args()
    revision = subprocess.run(["git", "-C", str(ROOT), "rev-parse", "--short", args.before], check=True,
                              capture_output=True, text=True).stdout.strip()
    with tempfile.TemporaryDirectory() as scratch:
        checkout = os.path.join(scratch, "before")
        subprocess.run(["git", "-C", str(ROOT), "worktree", "add", "--detach", checkout, revision], check=True,
                       capture_output=True)
        try:
            modules = {"before": build_module(checkout, os.path.join(scratch, "build-before")),
                       "after": build_module(str(ROOT), os.path.join(scratch, "build-after"))}
            print(f"permutation(n): resident set growth in MiB, min / median of {args.runs} runs; "
                  f"before = {revision}, after = working tree")
            print("|      n | before min | before median | after min | after median |")
            print("| -----: | ---------: | ------------: | --------: | -----------: |")
            for n in args.sizes:
                row = []
                for side in ("before", "after"):
                    runs = [growth(modules[side], n) / 2**20 for _ in range(args.runs)]
                    row += [min(runs), statistics.median(runs)]
                print(f"| {n:6d} | {row[0]:10.1f} | {row[1]:13.1f} | {row[2]:9.1f} | {row[3]:12.1f} |")
        finally:
            subprocess.run(["git", "-C", str(ROOT), "worktree", "remove", "--force", checkout], check=False,
                           capture_output=True)


if __name__ == "__main__":
    main()
