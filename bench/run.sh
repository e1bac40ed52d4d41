#!/usr/bin/env bash
# Builds the benchmark programs in Release into BUILD_DIR (default:
# build-bench) and runs them all; each prints its table. An optional argument
# caps the size of the incremental-evaluation models (default 1000000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZENTRIVOX_BENCH=ON -DZENTRIVOX_TESTS=OFF \
    -DZENTRIVOX_PYTHON=OFF -DPython_EXECUTABLE="$(command -v "${PYTHON:-python3}")" >/dev/null
programs=()
for source in "$root"/bench/*.cpp; do programs+=("zentrivox_bench_$(basename "$source" .cpp)"); done
cmake --build "$build" -j"$(nproc)" --target "${programs[@]}" >/dev/null
echo "Machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p')"
echo
"$build/bench/zentrivox_bench_incremental" "${1:-1000000}"
for program in "${programs[@]}"; do
    [ "$program" = zentrivox_bench_incremental ] && continue
    echo
    "$build/bench/$program"
done
# The Python row needs the module; it runs when one is importable.
if "${PYTHON:-python3}" -c "import zentrivox" 2>/dev/null; then
    echo
    "${PYTHON:-python3}" "$root/bench/callbacks.py" | grep -v '^At time'
    echo
    "${PYTHON:-python3}" "$root/bench/build_rate.py"
    echo
    "${PYTHON:-python3}" "$root/bench/memory.py"
fi
