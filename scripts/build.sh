#!/usr/bin/env bash
# Configures and builds everything (library, module, C++ tests, benchmarks)
# into BUILD_DIR (default: build). Extra arguments go to CMake's configure step.
# The compile runs on every core unless CMAKE_BUILD_PARALLEL_LEVEL caps it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
PYTHON=${PYTHON:-python3}
cmake -S "$root" -B "$build" -DPython_EXECUTABLE="$(command -v "$PYTHON")" "$@"
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
