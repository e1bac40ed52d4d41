#!/usr/bin/env bash
# Installs the dependencies, installs zentrivox into the project's virtual
# environment .venv (VENV chooses another) and runs the main example with it.
# The build stays in .venv/build: a later run rebuilds only what changed.
# The compile runs on every core unless CMAKE_BUILD_PARALLEL_LEVEL caps it:
#   CMAKE_BUILD_PARALLEL_LEVEL=3 bash scripts/run-example.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
venv=${VENV:-$root/.venv}
PYTHON=${PYTHON:-python3}
[ -x "$venv/bin/python" ] || "$PYTHON" -m venv "$venv"
PYTHON="$venv/bin/python" bash "$root/scripts/setup.sh"
log="$venv/build.log"
# Prints the compile's progress lines ([12/132] ... or [ 45%] ...) as they come.
progress() {
  local line pattern='^ *(\[ *[0-9]+(/[0-9]+|%)\].*)'
  while IFS= read -r line; do
    if [[ $line =~ $pattern ]]; then echo "${BASH_REMATCH[1]}"; fi
  done
}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
echo "Building and installing zentrivox into $venv on $jobs cores (CMAKE_BUILD_PARALLEL_LEVEL sets them; full log: $log)"
# pip shows the build's output only when verbose: the log keeps all of it,
# the terminal the progress lines, and the log's end when the build fails.
if ! CMAKE_BUILD_PARALLEL_LEVEL=$jobs "$venv/bin/python" -m pip install -v \
    --disable-pip-version-check --no-build-isolation --no-deps -C build-dir="$venv/build" "$root" 2>&1 \
    | tee "$log" | progress; then
  tail -40 "$log"
  echo "The build failed; the whole log is in $log" >&2
  exit 1
fi
"$venv/bin/python" "$root/examples/main.py"
