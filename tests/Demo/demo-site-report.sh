#!/usr/bin/env bash
# The console report of the demo site, compared in full with demo-site-report.txt: the demo build of
# the program against the demo site served by nginx, detecting in a new demo Wine prefix seeded by the
# demo installers. Twice: as a new user first sees it (The Spire not yet published: that line alone
# is missing), and once the window has shown the site (its settings file exists), when the site
# publishes The Spire.
#
# Uses the QuenmarkInstallerDemo of $QUENMARK_DEMO_BUILD (ctest sets it to its own build; without it,
# scripts/demo-site.sh builds the dev build's). About 30 s: the demo installer, a Wine prefix and three installs in it. Exit 77 (skipped) when a tool is missing
# or the demo's fixed port is taken.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
skip() { echo "skipped: $*"; exit 77; }

command -v x86_64-w64-mingw32-g++ >/dev/null || skip "x86_64-w64-mingw32-g++ is not installed; it builds the demo installers"
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || skip "nginx is not installed; it serves the demo site"
wine_ok=false
for candidate in "$(command -v wine || true)" /usr/lib/wine/wine64; do
  [ -n "$candidate" ] && [ -x "$candidate" ] && "$candidate" --version >/dev/null 2>&1 && wine_ok=true && break
done
$wine_ok || skip "Wine is not installed or cannot start; without it nothing of the demo is installed"

work=$(mktemp -d "${TMPDIR:-/tmp}/quenmark-demo-test.XXXXXX")
export QUENMARK_DEMO_DIR=$work/demo
cleanup() {
  bash "$root/scripts/demo-site.sh" stop 2>/dev/null || true
  # Nothing of the test's prefix keeps running.
  WINEPREFIX=$work/demo/prefix wineserver -k >/dev/null 2>&1 || WINEPREFIX=$work/demo/prefix /usr/lib/wine/wineserver64 -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

report() { # output file
  local status=0
  bash "$root/scripts/demo-site.sh" report >"$1" 2>"$work/log" || status=$?
  [ $status -eq 3 ] && skip "$(tail -n 1 "$work/log")"
  [ $status -eq 0 ] || { cat "$work/log"; echo "the report ended with exit code $status"; exit 1; }
}

grep -v '^The Spire ' "$here/demo-site-report.txt" >"$work/expected-first.txt"
report "$work/first.txt"
diff -u "$work/expected-first.txt" "$work/first.txt"

mkdir -p "$work/demo/data/Quenmark/Installer"
echo '{}' >"$work/demo/data/Quenmark/Installer/settings.json" # what the window leaves behind
report "$work/second.txt"
diff -u "$here/demo-site-report.txt" "$work/second.txt"
echo "the demo site's report matches demo-site-report.txt"
