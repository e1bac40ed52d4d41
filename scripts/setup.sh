#!/usr/bin/env bash
# Installs every dependency of zentrivox, pinned. Safe to run again: what is
# already present is left as it is.
set -euo pipefail

APT_PACKAGES=(
  g++ cmake make
  libboost1.81-dev libboost-random1.81-dev libboost-math1.81-dev
  libboost-filesystem1.81-dev libboost-system1.81-dev
  libeigen3-dev libgtest-dev
)
PIP_PACKAGES=(
  pybind11==2.13.6
  scikit-build-core==1.1.2
  pybind11-stubgen==3.0.0
  pytest==9.0.3
  mypy==2.4.1
  highsbox==1.15.1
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
"$PYTHON" -m pip install -q --disable-pip-version-check "${PIP_PACKAGES[@]}"
