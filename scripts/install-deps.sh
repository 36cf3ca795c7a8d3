#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tarn need, only those missing.
set -euo pipefail

packages=(
  cmake
  g++
  make
  ninja-build
  bison
  pkg-config
  python3-dev
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libeigen3-dev
  liborocos-kdl-dev
  libnlopt-dev
  libtinyobjloader-dev
  libopenmesh-dev
  libnanoflann-dev
  libccd-dev
  libfcl-dev
  libcal3d12-dev
  clang
  libclang-rt-14-dev
  lld
)

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
