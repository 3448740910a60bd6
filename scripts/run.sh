#!/usr/bin/env bash
# Sets up the machine, builds, and runs the program against the demo site: nginx on a loopback port
# serving examples/demo-site, the program's demo twin whose site is that address, and a
# throwaway Wine prefix under build/demo-site standing in for a Windows computer (when Wine is
# present). The window opens; when it closes, the demo site stops. Nothing comes from the internet.
# Without a display it prints the console report of the demo site instead. Extra arguments go to the
# program (for instance --report, or --report --sim-mac).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

# No display, no window: the console report of the demo site instead (it builds what it needs).
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display, so no window; here is the console report of the demo site instead." >&2
  exec bash scripts/demo-site.sh report "$@"
fi

bash scripts/demo-site.sh start
trap 'bash scripts/demo-site.sh stop' EXIT
eval "$(bash scripts/demo-site.sh env)"
status=0
"$QUENMARK_DEMO_PROGRAM" "$@" || status=$?
exit "$status"
