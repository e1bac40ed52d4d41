import pathlib
import re
import subprocess
import sys

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "generator_dispatch.py"
sys.path.insert(0, str(EXAMPLE.parent))

import generator_dispatch  # noqa: E402


def test_generator_dispatch_reaches_the_cheapest_plan():
    done = subprocess.run([sys.executable, str(EXAMPLE), "0.5"], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stdout + done.stderr
    out = done.stdout
    plan = [int(blocks) for blocks in re.findall(r"^  \w+ +(\d+) blocks$", out, re.M)]
    assert len(plan) == len(generator_dispatch.GENERATORS)
    assert sum(plan) >= generator_dispatch.DEMAND
    cost = sum(generator_dispatch.cost_of(g, b) for g, b in enumerate(plan))
    assert f"Cost: {cost:.2f}\n" in out
    assert out.endswith("The search found the cheapest plan.\n")


def test_the_dynamic_programme_agrees_with_enumerating_every_plan():
    from itertools import product

    capacities = [capacity for _, capacity, *_ in generator_dispatch.GENERATORS]
    enumerated = min(sum(generator_dispatch.cost_of(g, b) for g, b in enumerate(plan))
                     for plan in product(*(range(c + 1) for c in capacities))
                     if sum(plan) >= generator_dispatch.DEMAND)
    assert generator_dispatch.cheapest_plan() == enumerated
