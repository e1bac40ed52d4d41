#!/usr/bin/env bash
# Runs the C++ and the Python tests as run-tests.sh does, beside busy loops
# that keep every core occupied (LOOPS_PER_CORE of them per core, 2 unless
# set), to show that no verdict depends on the machine being idle. Builds
# first, without the load (BUILD_DIR as for build.sh; extra arguments go to
# CMake's configure step); does not install dependencies. Prints the load
# average sampled while the tests ran, and exits with the tests' status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
PYTHON=${PYTHON:-python3}
loops_per_core=${LOOPS_PER_CORE:-2}
source "$root/scripts/test-suites.sh"
BUILD_DIR="$build" bash "$root/scripts/build.sh" "$@"

loops=()
sampler=""
samples=$(mktemp)
stop_load() {
  if [ -n "$sampler" ]; then kill "$sampler" 2>/dev/null || true; fi
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  loops=()
  sampler=""
}
trap 'stop_load; rm -f "$samples"' EXIT

for ((k = 0; k < loops_per_core * $(nproc); ++k)); do
  bash -c 'while :; do :; done' &
  loops+=($!)
done
(while :; do cut -d' ' -f1 /proc/loadavg >>"$samples"; sleep 5; done) &
sampler=$!
echo "Running the tests beside ${#loops[@]} busy loops ($loops_per_core per core on $(nproc) cores)"
sleep 2

status=0
run_cpp_tests || status=$?
run_python_tests || status=$?
stop_load
echo "Load average (1 min) while the tests ran: $(sort -g "$samples" | head -1) to $(sort -g "$samples" | tail -1)" \
  "over $(wc -l <"$samples") samples, $(date -u +%H:%M:%S) UTC"
exit "$status"
