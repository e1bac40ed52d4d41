#!/usr/bin/env bash
# Installs every dependency of zentrivox, pinned. Safe to run again: what is
# already present is left as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

APT_PACKAGES=(
  g++ cmake make
  libboost1.81-dev libboost-random1.81-dev libboost-math1.81-dev
  libboost-filesystem1.81-dev libboost-system1.81-dev
  libeigen3-dev libgtest-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

PYTHON=${PYTHON:-python3}
# The Python packages (scripts/requirements.txt) go into PYTHON's environment:
# the system interpreter, or a virtual environment when PYTHON names its python.
"$PYTHON" -m pip install -q --disable-pip-version-check -r "$root/scripts/requirements.txt"
