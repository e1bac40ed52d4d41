#!/usr/bin/env bash
# Builds with the checks of the propagation's two shortcuts compiled in
# (-DZENTRIVOX_CHECK_FAST_PATHS=ON: now and then a block of futures runs
# beside a copy of the process that runs its futures from the heap, and its
# values, changes, tellings and records are compared with the heap's bit for
# bit; a replayed propagation runs from the heap instead, and what its trace
# would have given is compared with what the heap took; a column of scenario
# slots is compared with copies of its kind in its first slots after each
# propagation) into BUILD_DIR (default: build-check), then runs the C++
# and Python tests there. A check that fails stops the test's process with a
# text that begins "zentrivox: the block of futures parted", "zentrivox:
# the replayed propagation parted" or "zentrivox: the column of scenario
# slots parted". Tests of which terms a column makes are skipped there. The tests that count allocations are
# left out: the checks allocate. Extra arguments go to pytest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-check}
PYTHON=${PYTHON:-python3}
BUILD_DIR="$build" bash "$root/scripts/build.sh" -DZENTRIVOX_CHECK_FAST_PATHS=ON -DZENTRIVOX_BENCH=OFF
(cd "$build" && ctest --output-on-failure -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
    -E 'WithoutAllocating|AllocatesNothing|AllocateNothing')
PYTHONPATH="$build/python${PYTHONPATH:+:$PYTHONPATH}" "$PYTHON" -m pytest -q "$root/tests/python" "$@"
