import pathlib
import re
import subprocess
import sys

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "main.py"


def test_production_example_prints_a_feasible_plan():
    done = subprocess.run([sys.executable, str(EXAMPLE)], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    out = done.stdout
    batches = {name: int(count) for name, count in re.findall(r"^  (\w+) +(\d+) batches", out, re.M)}
    assert set(batches) == {"chairs", "tables", "shelves"}
    shifts = int(re.search(r"^  shifts +(\d+)$", out, re.M).group(1))
    assert 1 <= shifts <= 3
    machine = 3 * batches["chairs"] + 5 * batches["tables"] + 2 * batches["shelves"]
    carpentry = 6 * batches["chairs"] + 9 * batches["tables"] + 4 * batches["shelves"]
    assert machine <= 30 * shifts and carpentry <= 110
    premium = {1: 0, 2: 180, 3: 520}[shifts]
    profit = 108 * batches["chairs"] + 160 * batches["tables"] + 112 * batches["shelves"] - premium
    assert f"Profit: {profit:.2f}\n" in out
    assert out.endswith("Status: timeout\n")


LOAD_BALANCING = EXAMPLE.parent / "load_balancing.py"


def test_load_balancing_example_reaches_the_enumerated_optimum():
    done = subprocess.run([sys.executable, str(LOAD_BALANCING), "1.0"], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stdout + done.stderr
    out = done.stdout
    durations = [7, 5, 4, 4, 3, 3, 2, 2]
    rows = re.findall(r"^  machine (\d): jobs \[([\d, ]*)\] load (\d+)$", out, re.M)
    assert len(rows) == 3
    jobs = sorted(int(j) for _, listed, _ in rows for j in listed.split(", ") if j)
    assert jobs == list(range(8))
    loads = [sum(durations[int(j)] for j in listed.split(", ") if j) for _, listed, _ in rows]
    assert loads == [int(load) for _, _, load in rows]
    optimum = int(re.search(r"^Best makespan by enumeration: (\d+)$", out, re.M).group(1))
    assert f"Makespan: {max(loads)}\n" in out and max(loads) == optimum

PURCHASING = EXAMPLE.parent / "purchasing.py"


def test_purchasing_example_finds_the_best_plan_by_enumeration():
    done = subprocess.run([sys.executable, str(PURCHASING), "0.5"], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stdout + done.stderr
    assert done.stdout == ("Supplier: Brisk\nUnits bought: 40 (sold: 36)\nProfit: 177.76\n"
                           "Best profit over every plan: 177.76\nThe search found the best plan.\n")
