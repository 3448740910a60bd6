#!/usr/bin/env bash
# Takes the window's screenshots under Xvfb on the demo site, as the README's run command shows it
# (the first screen with its cards, the table view, the changelog overlay, the update-all
# confirmation) and an offline start
# (the site down, an earlier check's copy of the catalog), into docs/screenshots/. Look at them
# before committing them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/docs/screenshots"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bash "$root/tests/Gui/run-gui-test.sh" "$work/online" screenshots.py
bash "$root/tests/Gui/run-gui-test.sh" "$work/offline" screenshots.py offline
mkdir -p "$out"
for name in demo table changelog update-all; do cp "$work/online/$name.png" "$out/$name.png"; done
cp "$work/offline/offline.png" "$out/offline.png"
rm -f "$out/cards.png"
ls -l "$out"
