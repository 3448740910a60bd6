#!/usr/bin/env bash
# Takes the window's screenshots under Xvfb (the cards view, the table view, the changelog overlay
# and an offline start) from the dev build, into docs/screenshots/. Look at them before committing.
# Usage: scripts/screenshots.sh [build folder, default build/dev]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/dev}"
program="$build/src/App/QuenmarkInstaller"
[ -x "$program" ] || { echo "build the program first: cmake --build --preset dev"; exit 1; }
out="$root/docs/screenshots"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bash "$root/tests/Gui/run-gui-test.sh" "$program" "$work/online" screenshots.py
QUENMARK_GUI_OFFLINE=1 bash "$root/tests/Gui/run-gui-test.sh" "$program" "$work/offline" "screenshots.py"
mkdir -p "$out"
for name in cards table changelog; do cp "$work/online/$name.png" "$out/$name.png"; done
cp "$work/offline/offline.png" "$out/offline.png"
ls -l "$out"
