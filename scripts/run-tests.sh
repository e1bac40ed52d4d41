#!/usr/bin/env bash
# Installs the dependencies, builds once and runs the C++ tests; checks the
# package as a user installs it (scripts/check-install.sh: pip builds the
# wheel on its own, isolated); then runs the Python tests against the module
# of the first build, whose summary closes the output.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
PYTHON=${PYTHON:-python3}
source "$root/scripts/test-suites.sh"
bash "$root/scripts/setup.sh"
BUILD_DIR="$build" bash "$root/scripts/build.sh"
run_cpp_tests
PYTHON="$PYTHON" bash "$root/scripts/check-install.sh"
run_python_tests
