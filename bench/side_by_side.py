"""Runs a Python benchmark against the module of an earlier commit and of the
working tree, alternately, and prints each row's minimum and median for both.

    python3 bench/side_by_side.py BASE RUNS bench/SCRIPT.py [ARGS...]

BASE is a commit (for example HEAD~1). Both modules are built here in
Release (module only, with the compiler cache when one is installed): the
earlier one in a git worktree under the system's temporary folder, the
current one in build-side-by-side/. The script is run RUNS times with each
module, the two taking turns so that both see the same machine load; it is
given `--rows` and prints one line `ROW <label> <value>` per measurement
(larger is better or not: the table shows both and their ratio).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build(source, folder):
    """Configures and builds the module of `source` into `folder`."""
    args = ["cmake", "-S", source, "-B", folder, "-DCMAKE_BUILD_TYPE=Release",
            "-DZENTRIVOX_TESTS=OFF", "-DZENTRIVOX_BENCH=OFF", f"-DPython_EXECUTABLE={sys.executable}"]
    if shutil.which("ccache"):
        args.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    jobs = os.environ.get("JOBS", str(os.cpu_count() or 2))
    subprocess.run(["cmake", "--build", folder, "-j", jobs], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(folder, "python")


def base_tree(base):
    """A worktree of commit `base`, made once and kept for later runs."""
    sha = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", base], check=True,
                         capture_output=True, text=True).stdout.strip()
    tree = os.path.join(tempfile.gettempdir(), f"zentrivox-base-{sha}")
    if not os.path.isdir(tree):
        subprocess.run(["git", "-C", ROOT, "worktree", "add", "--detach", tree, sha], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return sha, tree


def run(module_path, script):
    """One run of the script against one module: its rows as (label, value)."""
    env = dict(os.environ, PYTHONPATH=module_path)
    out = subprocess.run([sys.executable] + script + ["--rows"], env=env, check=True,
                         capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines():
        if line.startswith("ROW "):
            label, value = line[4:].rsplit(" ", 1)
            rows.append((label, float(value)))
    return rows


def main():
    base, runs, script = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    sha, tree = base_tree(base)
    print(f"building {sha} and the working tree ...", file=sys.stderr)
    modules = {"before": build(tree, os.path.join(tree, "build-side-by-side")),
               "after": build(ROOT, os.path.join(ROOT, "build-side-by-side"))}
    values = {"before": {}, "after": {}}
    order = []
    for _ in range(runs):
        for side, path in modules.items():
            for label, value in run(path, script):
                if label not in order:
                    order.append(label)
                values[side].setdefault(label, []).append(value)
    print(f"before = {sha}, after = working tree, {runs} runs each, taking turns")
    print("| row | before min | before median | after min | after median | after/before (median) |")
    print("| --- | ---------- | ------------- | --------- | ------------ | --------------------- |")
    for label in order:
        b, a = values["before"].get(label, []), values["after"].get(label, [])
        if not a or not b:
            continue
        mb, ma = statistics.median(b), statistics.median(a)
        print(f"| {label} | {min(b):.4g} | {mb:.4g} | {min(a):.4g} | {ma:.4g} | {ma / mb:.2f} |")


if __name__ == "__main__":
    main()
