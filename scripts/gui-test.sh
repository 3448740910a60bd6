#!/usr/bin/env bash
# Uses the real window as a person would: the program of the dev build under Xvfb, a private D-Bus
# session and the AT-SPI registry, driven through its accessibility tree and the keyboard against
# the demo catalog and a throwaway Wine prefix (tests/Gui). Skips, with the reason, where no X
# server can start. Usage: scripts/gui-test.sh [build folder, default build/dev]
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/dev}"
program="$build/src/App/QuenmarkInstaller"
[ -x "$program" ] || { echo "build the program first: cmake --build --preset dev"; exit 1; }
bash "$root/tests/Gui/run-gui-test.sh" "$program" "$build/gui-test-out"
rc=$?
if [ $rc -eq 77 ]; then echo "skipped"; exit 0; fi
exit $rc
