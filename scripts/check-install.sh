#!/usr/bin/env bash
# Installs zentrivox as a user does and uses it from there: builds the wheel
# with pip (isolated build), installs it into a virtual environment made for
# this run, then imports the module, runs examples/main.py and every Python
# snippet of README.md with that environment's interpreter, and checks the
# API reference docs/api.md against the installed module.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
PYTHON=${PYTHON:-python3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "Building the wheel (pip wheel, isolated build)"
start=$SECONDS
"$PYTHON" -m pip wheel -q --disable-pip-version-check --no-deps -w "$work/dist" "$root"
echo "Wheel built in $((SECONDS - start)) s: $(cd "$work/dist" && ls)"
"$PYTHON" -m venv "$work/venv"
python="$work/venv/bin/python"
"$python" -m pip install -q --disable-pip-version-check "$work"/dist/zentrivox-*.whl
# The installed package and its programs, not a build folder, are what runs.
unset PYTHONPATH
(cd "$work" && "$python" -c 'import sys, zentrivox; assert zentrivox.__file__.startswith(sys.prefix), zentrivox.__file__')
test -x "$work/venv/bin/gorv.exe" && test -x "$work/venv/bin/trell.exe"
"$python" -m pip install -q --disable-pip-version-check $(grep -E '^(pytest|mypy)==' "$root/scripts/requirements.txt")
"$python" -m pytest -q -p no:cacheprovider "$root/tests/python/test_readme.py" \
  "$root/tests/python/test_api_reference.py" \
  "$root/tests/python/test_example.py::test_production_example_prints_a_feasible_plan"
