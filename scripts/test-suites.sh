#!/usr/bin/env bash
# Functions that run the C++ and the Python tests against the build in
# $build (sourced by run-tests.sh and run-tests-under-load.sh; $root, $build
# and $PYTHON set by the caller). Tests of timing on the real clock run
# alone: ctest runs those of the suites named *Timing serially (RUN_SERIAL),
# and the Python tests marked `timing` run in their own pytest invocation
# before the others, whose summary closes the output.

run_cpp_tests() {
  (cd "$build" && ctest --output-on-failure -j"$(nproc)")
}

run_python_tests() {
  local path="$build/python${PYTHONPATH:+:$PYTHONPATH}" status=0
  PYTHONPATH="$path" "$PYTHON" -m pytest -q -m timing "$root/tests/python" || status=$?
  PYTHONPATH="$path" "$PYTHON" -m pytest -q -m "not timing" "$root/tests/python" || status=$?
  return "$status"
}
