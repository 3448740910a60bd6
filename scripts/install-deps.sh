#!/usr/bin/env bash
# Installs everything the build, the tests, the fuzzers and the benchmarks need on Debian 12.
# Safe to run again; it only installs what is missing.
set -euo pipefail

packages=(
  # toolchain and build
  g++ cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  # libraries
  qt6-base-dev libcurl4-openssl-dev libssl-dev ca-certificates libboost-json1.81-dev zlib1g-dev libbrotli-dev
  # the view models' QML module (qt_add_qml_module) and their Qt Test tests
  qt6-declarative-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  nginx-light libnginx-mod-http-brotli-filter jq hyperfine time python3
  # the Windows side: cross compiler and Wine to run its tests
  g++-mingw-w64-x86-64 wine64 wine
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
