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
  # the window: Qt Quick and the QML modules it imports at run time (the -dev package brings none of
  # them, and a missing one only shows when the program starts)
  qt6-declarative-dev qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-templates
  qml6-module-qtquick-window qml6-module-qttest
  # the real-window tests and the screenshots: a virtual X server, a private session bus and the
  # accessibility bus and registry, Python's AT-SPI bindings, pointer and key input, the window
  # manager's close request (python3-xlib: no window manager runs under the test), the window's
  # title as X has it (xprop, x11-utils), screen grabs, a pinned fallback font and Mesa's software
  # OpenGL (not dbus-x11: it would start buses that outlive the test)
  xvfb xdotool python3-xlib python3-gi gir1.2-atspi-2.0 at-spi2-core dbus-daemon dbus-bin fonts-dejavu-core
  libgl1-mesa-dri imagemagick x11-utils
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  nginx-light libnginx-mod-http-brotli-filter jq hyperfine time python3 curl
  # the Windows side: cross compilers and Wine to run its tests
  g++-mingw-w64-x86-64 wine64 wine
  # signed test executables: a PE32 beside the PE32+, the Authenticode signer and the keys' maker
  g++-mingw-w64-i686 osslsigncode openssl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
