#!/usr/bin/env bash
# Runs the Windows side of the platform layer for real: cross-builds it and its tests with the
# mingw preset, writes registry keys with Wine's reg.exe into a throwaway Wine prefix, and runs the
# Windows test executables under Wine, so that RegOpenKeyExW and friends read those keys and
# ShellExecuteExW, WinTrust and WinHTTP's proxy settings are called for real. The same
# tests, built for Linux, then read the prefix's registry files through the Wine stand-in, so both
# implementations meet the same expectations.
#
# Exit status: 0 when the tests pass, or when Wine cannot start here (then a line "skipped: ..."
# says why); non-zero when a build or a test fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

fail() { echo "test-windows: $*" >&2; exit 1; }
skip() { echo "skipped: $*"; exit 0; }

# --- build ----------------------------------------------------------------------------------
echo "test-windows: building the mingw preset"
cmake --preset mingw >/dev/null || fail "configuring the mingw preset failed"
cmake --build build/mingw || fail "the cross build failed"
windows_tests=build/mingw/tests/Platform/SystemRegistryTests.exe
[ -f "$windows_tests" ] || fail "$windows_tests was not built"
windows_platform_tests=build/mingw/tests/Platform/WindowsPlatformTests.exe
[ -f "$windows_platform_tests" ] || fail "$windows_platform_tests was not built"

echo "test-windows: building the Linux platform layer"
cmake -S . -B build/mingw/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENMARK_PLATFORM_ONLY=ON >/dev/null \
  || fail "configuring the Linux platform build failed"
cmake --build build/mingw/native --target SystemRegistryTests || fail "the Linux platform build failed"
linux_tests=build/mingw/native/tests/Platform/SystemRegistryTests

# --- Wine -----------------------------------------------------------------------------------
wine=${WINE:-}
if [ -z "$wine" ]; then
  # Debian's "wine" launcher needs the 32-bit half (wine32:i386); these tests are 64-bit, so
  # wine64 alone will do when the launcher cannot start.
  for candidate in "$(command -v wine || true)" /usr/lib/wine/wine64; do
    if [ -n "$candidate" ] && [ -x "$candidate" ] && "$candidate" --version >/dev/null 2>&1; then
      wine=$candidate
      break
    fi
  done
  [ -n "$wine" ] || skip "Wine is not installed or cannot start (tried wine on the PATH and /usr/lib/wine/wine64)"
fi
if command -v wineserver >/dev/null; then wineserver=$(command -v wineserver)
elif [ -x /usr/lib/wine/wineserver64 ]; then wineserver=/usr/lib/wine/wineserver64
else skip "Wine is installed but its wineserver is missing"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quenmark-test-windows.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# A fresh prefix takes a while to set up the first time.
echo "test-windows: creating a Wine prefix in $WINEPREFIX"
# wineboot reports failure when the 32-bit half of Wine is missing (no syswow64), which these
# 64-bit tests do not need: the prefix's registry files decide whether Wine started.
timeout 300 "$wine" wineboot -i >"$work/wineboot.log" 2>&1 || true
timeout 120 "$wineserver" -w || true
if [ ! -s "$WINEPREFIX/system.reg" ]; then
  skip "Wine could not start here ($wine wineboot -i created no registry): $(tail -n 3 "$work/wineboot.log" | tr '\n' ' ')"
fi

# --- registry keys the tests expect -----------------------------------------------------------
base='Software\QuenmarkRegistryTest'
reg() {
  timeout 120 "$wine" reg "$@" >>"$work/reg.log" 2>&1 || { cat "$work/reg.log" >&2; fail "wine reg $* failed"; }
}
values="HKLM\\$base\\Values"
reg add "$values" /ve /d "default" /reg:64 /f
reg add "$values" /v Text /t REG_SZ /d "  hello  " /reg:64 /f
reg add "$values" /v Expand /t REG_EXPAND_SZ /d "%QUENMARK_EXPAND_TEST%\\bin" /reg:64 /f
reg add "$values" /v Number /t REG_DWORD /d 42 /reg:64 /f
reg add "$values" /v Bytes /t REG_BINARY \
  /d 00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff /reg:64 /f
reg add "$values" /v Multi /t REG_MULTI_SZ /d 'one\0two' /reg:64 /f
reg add "$values" /v Text /d "32-bit" /reg:32 /f
reg add "HKLM\\$base\\Only32" /v Text /d "only in the 32-bit view" /reg:32 /f
reg add "HKCU\\$base\\Values" /v Text /d "user" /f
# reg add gives a new key an empty default value; deleting it leaves a key with no values.
reg add "HKLM\\$base\\Empty" /reg:64 /f
reg delete "HKLM\\$base\\Empty" /ve /reg:64 /f
reg add "HKLM\\$base\\Parent\\Child" /v Text /d "child" /reg:64 /f
# The registry files are written when the server exits.
timeout 120 "$wineserver" -w || fail "the Wine server did not finish writing the registry"

# --- run ------------------------------------------------------------------------------------
export QUENMARK_REGISTRY_FIXTURE="$base" QUENMARK_EXPAND_TEST='C:\Expanded'
status=0
run() {
  local name=$1; shift
  echo "test-windows: $name"
  if ! timeout 300 "$@" >"$work/run.log" 2>&1; then
    cat "$work/run.log"; echo "test-windows: $name FAILED" >&2; status=1; return
  fi
  cat "$work/run.log"
  # A test that skipped here did not see the keys: that is a failure of this run, not a pass.
  if grep -q '^\[  SKIPPED \]' "$work/run.log"; then
    echo "test-windows: $name skipped tests although the keys were written" >&2; status=1
  fi
}
run "Windows registry under Wine" "$wine" "$windows_tests"
run "Windows shell, signatures and proxy under Wine" "$wine" "$windows_platform_tests"
"$wineserver" -w || true
run "Wine prefix files on Linux" "$linux_tests"
exit $status
