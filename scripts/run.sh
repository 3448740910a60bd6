#!/usr/bin/env bash
# Sets up the machine, builds, and runs the program. Until the window exists this prints the
# console report of the example catalog (examples/catalog.json) against the example Wine prefix;
# point QUENMARK_CATALOG or WINEPREFIX elsewhere to report on something else. Extra arguments are
# passed to the program (for instance --sim-mac). Without a display it prints the console report of
# the demo site instead (scripts/demo-site.sh report).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

# No display, no window: the console report of the demo site instead (it builds what it needs).
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display, so no window; here is the console report of the demo site instead." >&2
  exec bash scripts/demo-site.sh report "$@"
fi
cmake --preset dev >/dev/null
cmake --build --preset dev --target QuenmarkInstaller

export QUENMARK_CATALOG="${QUENMARK_CATALOG:-$root/examples/catalog.json}"
export WINEPREFIX="${WINEPREFIX:-$root/examples/wineprefix}"
exec "$root/build/dev/src/App/QuenmarkInstaller" --report "$@"
