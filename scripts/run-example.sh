#!/usr/bin/env bash
# Installs the dependencies, installs zentrivox with pip, runs the main example.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
PYTHON=${PYTHON:-python3}
bash "$root/scripts/setup.sh"
"$PYTHON" -m pip install -q --disable-pip-version-check --no-build-isolation "$root"
"$PYTHON" "$root/examples/main.py"
