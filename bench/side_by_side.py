"""One benchmark program of this tree and of earlier commits, side by side.

    python3 bench/side_by_side.py BASE [BASE...] [--runs N] [--program futures] [--columns a,b] [-- ARGS...]

Builds the program in Release from this tree and from the engine of each
commit BASE (a temporary git worktree) with this tree's bench sources, so
all print the same rows. Runs the binaries in turn N times (default 5) and
prints one table: for each row (named by its first cell) and each numeric
column (those named in --columns, default all), the least and the median of
the runs, for each base and for this tree ("after").
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent


def build(source, build_dir, target):
    """Configures and builds `target` of the tree at `source` in Release: a bench
    program, or for a Python bench the module; returns the command that runs it."""
    python = target.endswith(".py")
    # A Python bench takes the module built beside the benchmarks, which
    # carries what they read of a solve (bench_hook.cpp).
    subprocess.run(["cmake", "-S", source, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DZENTRIVOX_BENCH=ON", "-DZENTRIVOX_TESTS=OFF",
                    f"-DZENTRIVOX_PYTHON={'ON' if python else 'OFF'}", f"-DPython_EXECUTABLE={sys.executable}"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j3", "--target", "zentrivox" if python else target], check=True,
                   stdout=subprocess.DEVNULL)
    if python:
        return ["env", f"PYTHONPATH={os.path.join(build_dir, 'python')}", sys.executable,
                os.path.join(source, "bench", target)]
    return [os.path.join(build_dir, "bench", target)]


def parse_tables(text):
    """Rows of every Markdown table in the text: {first cell: {header: cell}}, and the headers in order."""
    rows, headers, header = {}, [], None
    for line in text.splitlines():
        if not line.startswith("|"):
            header = None
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if header is None:
            header = cells
            headers.extend(h for h in cells[1:] if h not in headers)
        elif not set(cells[0]) <= {"-"}:
            rows.setdefault(cells[0], {}).update(zip(header[1:], cells[1:]))
    return rows, headers


def number(cell):
    try:
        return float(cell)
    except (TypeError, ValueError):
        return None


def summary(values):
    """'least / median' of the numeric values, or the cell itself when it is not a number."""
    numbers = [number(v) for v in values]
    if any(n is None for n in numbers):
        return values[0] if len(set(values)) == 1 else ", ".join(values)
    return f"{min(numbers):.3g} / {statistics.median(numbers):.3g}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("bases", nargs="+", metavar="base")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--program", default="futures")
    parser.add_argument("--columns", default="", help="comma-separated column headers to print (default: all)")
    argv = sys.argv[1:]
    cut = argv.index("--") if "--" in argv else len(argv)
    options = parser.parse_args(argv[:cut])
    options.args = argv[cut + 1:]
    target = options.program if options.program.endswith(".py") else f"zentrivox_bench_{options.program}"

    scratch = tempfile.mkdtemp(prefix="zentrivox_side_by_side_")
    trees = {base: os.path.join(scratch, f"base{k}") for k, base in enumerate(options.bases)}
    try:
        programs = {}
        for k, (base, tree) in enumerate(trees.items()):
            subprocess.run(["git", "-C", ROOT, "worktree", "add", "--detach", tree, base], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shutil.rmtree(os.path.join(tree, "bench"))
            shutil.copytree(ROOT / "bench", os.path.join(tree, "bench"))
            programs[base] = build(tree, os.path.join(scratch, f"build{k}"), target)
        programs["after"] = build(str(ROOT), os.environ.get("BUILD_DIR", str(ROOT / ("build-bench-python" if target.endswith(".py") else "build-bench"))), target)
        outputs = {side: [] for side in programs}
        for _ in range(options.runs):
            for side, program in programs.items():
                run = subprocess.run([*program, *options.args], stdout=subprocess.PIPE, text=True)
                outputs[side].append(parse_tables(run.stdout))
    finally:
        for tree in trees.values():
            subprocess.run(["git", "-C", ROOT, "worktree", "remove", "--force", tree], check=False,
                           stderr=subprocess.DEVNULL)
        shutil.rmtree(scratch, ignore_errors=True)

    headers = outputs["after"][0][1]
    if options.columns:
        headers = [h for h in headers if h in options.columns.split(",")]
    keys = list(outputs["after"][0][0])
    sides = list(programs)
    print(f"{', '.join(options.bases)}, after: this tree; least / median of {options.runs} alternated runs\n")
    columns = ["row"] + [f"{h} {side}" for h in headers for side in sides]
    print("| " + " | ".join(columns) + " |")
    print("| " + " | ".join("-" * len(c) for c in columns) + " |")
    for key in keys:
        cells = [key]
        for h in headers:
            for side in sides:
                cells.append(summary([rows.get(key, {}).get(h, "?") for rows, _ in outputs[side]]))
        print("| " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
