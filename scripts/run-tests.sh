#!/usr/bin/env bash
# Installs the dependencies, builds once, then runs the C++ tests and the
# Python tests against the module of that same build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
PYTHON=${PYTHON:-python3}
bash "$root/scripts/setup.sh"
BUILD_DIR="$build" bash "$root/scripts/build.sh"
(cd "$build" && ctest --output-on-failure -j"$(nproc)")
PYTHONPATH="$build/python${PYTHONPATH:+:$PYTHONPATH}" "$PYTHON" -m pytest -q "$root/tests/python"
