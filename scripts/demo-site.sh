#!/usr/bin/env bash
# The demo site: the whole program working against a realistic site with nothing from the internet.
# nginx serves examples/demo-site (built into build/demo-site) on a fixed loopback port, and the
# program's demo twin (QuenmarkInstallerDemo of the dev build; it differs from QuenmarkInstaller only
# in its site, QUENMARK_DEMO_SITE_BASE) has that address as its site base. With Wine present, a
# throwaway Wine prefix under build/demo-site stands in for the Windows computer, with a few demo
# products already installed in older versions; the demo installers really install into it.
#
#   scripts/demo-site.sh build    build what is missing: QuenmarkInstallerDemo and QuenmarkArtifact
#                                 (dev build), the demo installers (mingw-w64), the site
#   scripts/demo-site.sh start    build, make the Wine prefix on first use, start the server
#   scripts/demo-site.sh stop     stop the server, by the pid it wrote
#   scripts/demo-site.sh report   start, print the program's --report on the demo site (extra
#                                 arguments go to the program), and stop again if this started it
#   scripts/demo-site.sh site     only the demo installers and the site, with $QUENMARK_ARTIFACT_TOOL
#                                 when set instead of the dev build's
#   scripts/demo-site.sh prefix   only the demo's Wine prefix (after `site`), when Wine is present
#   scripts/demo-site.sh reset    stop the server and forget what the demo installed and saw: its
#                                 prefix and the program's demo data (made again on the next start)
#   scripts/demo-site.sh env      print the export lines that point the program at the demo
#                                 (its prefix, its own data folder) and QUENMARK_DEMO_PROGRAM
#
# The program's own data (catalog cache, settings, downloads) go to build/demo-site/data, never the
# user's. QUENMARK_DEMO_DIR moves everything of the demo (not the program build) elsewhere; the tests
# use a temporary folder. QUENMARK_DEMO_BUILD names a build folder whose QuenmarkInstallerDemo and
# QuenmarkArtifact are already built (the tests' own); nothing is built then. Progress goes to stderr, so `report` prints nothing but the report on stdout.
# Exit status 3: the demo's port is taken by another program; 4 (prefix): Wine cannot run here.
#
# "New on the second start": the site publishes the template's laterProducts (The Spire) only once
# the program has shown the demo site in its window, which is when its settings file appears. The
# window's first start knows every product then on the site; the next start finds The Spire new.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
demo=${QUENMARK_DEMO_DIR:-$root/build/demo-site}
build=${QUENMARK_DEMO_BUILD:-$root/build/dev}
program=$build/src/App/QuenmarkInstallerDemo
tool=${QUENMARK_ARTIFACT_TOOL:-$build/src/Tools/QuenmarkArtifact}
source_dir=$root/examples/demo-site
site=$demo/site
run=$demo/run
prefix=$demo/prefix
data=$demo/data

say() { echo "demo-site: $*" >&2; }
fail() { say "$*"; exit 1; }

# --- build ------------------------------------------------------------------------------------------
build_program() {
  if [ -n "${QUENMARK_DEMO_BUILD:-}" ]; then
    [ -x "$program" ] && [ -x "$tool" ] || fail "$build has no QuenmarkInstallerDemo or QuenmarkArtifact"
    return 0
  fi
  if [ ! -f "$build/CMakeCache.txt" ]; then
    say "configuring the dev build"
    (cd "$root" && cmake --preset dev >&2) || fail "configuring the dev build failed"
  fi
  (cd "$root" && cmake --build --preset dev --target QuenmarkInstallerDemo QuenmarkArtifact >&2) ||
    fail "building QuenmarkInstallerDemo failed"
}

# The site base the demo program was built with, and its port: the build's cache is their one home.
site_base() { sed -n 's/^QUENMARK_DEMO_SITE_BASE:[A-Z]*=//p' "$build/CMakeCache.txt"; }
site_port() { site_base | sed -n 's|^http://127\.0\.0\.1:\([0-9]*\)/$|\1|p'; }

build_stub() {
  local stub=$demo/stub/DemoInstaller.exe source=$source_dir/installers/DemoInstaller.cpp
  [ -f "$stub" ] && [ "$stub" -nt "$source" ] && return 0
  command -v x86_64-w64-mingw32-g++ >/dev/null ||
    fail "x86_64-w64-mingw32-g++ is missing: it builds the demo installers (scripts/install-deps.sh installs it)"
  say "building the demo installer with mingw-w64"
  mkdir -p "$demo/stub"
  # 64-bit, unlike most real installers: this Wine may have no 32-bit half (wine32:i386).
  x86_64-w64-mingw32-g++ -std=c++17 -O2 -s -static -municode -mwindows -o "$stub.tmp" "$source" >&2 &&
    mv "$stub.tmp" "$stub" || fail "building the demo installer failed"
}

build_site() {
  local full=$demo/catalogs/full.json
  if [ -f "$full" ] && [ -z "$(find "$source_dir" "$demo/stub/DemoInstaller.exe" "$tool" -newer "$full" -print -quit)" ]; then
    return 0
  fi
  local version
  version=$(sed -n 's/^project(QuenmarkInstaller VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  say "making the demo site"
  python3 "$source_dir/make-site.py" --stub "$demo/stub/DemoInstaller.exe" --artifact-tool "$tool" \
    --version "$version" --out "$demo" >&2 || fail "making the demo site failed"
}

build_all() {
  build_program
  build_stub
  build_site
}

# --- Wine ----------------------------------------------------------------------------------------------
# Debian's "wine" launcher wants the 32-bit half (wine32:i386); the demo installers are 64-bit, so
# wine64 alone will do when the launcher cannot start.
wine=""
wineserver=""
find_wine() {
  local candidate
  for candidate in ${WINE:-} "$(command -v wine || true)" /usr/lib/wine/wine64; do
    if [ -n "$candidate" ] && [ -x "$candidate" ] && "$candidate" --version >/dev/null 2>&1; then
      wine=$candidate
      break
    fi
  done
  if command -v wineserver >/dev/null; then wineserver=$(command -v wineserver)
  elif [ -x /usr/lib/wine/wineserver64 ]; then wineserver=/usr/lib/wine/wineserver64
  else wine=""
  fi
  [ -n "$wine" ]
}

no_wine_note() {
  say "Wine is not installed or cannot start here, so installs will not start: the demo's installers"
  say "are Windows programs, and on Linux they run in a Wine prefix (scripts/install-deps.sh installs Wine)."
  say "The site, the statuses and the downloads work all the same; nothing shows as installed."
}

wine_env() {
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}

# A new prefix with the template's preinstalled products (older versions) and portable bundles.
make_prefix() {
  [ -f "$prefix/.quenmark-demo" ] && return 0
  rm -rf "$prefix"
  say "creating the demo's Wine prefix in $prefix (once; about half a minute)"
  (
    wine_env
    unset DISPLAY WAYLAND_DISPLAY
    # wineboot reports failure without the 32-bit half; the registry files tell whether it worked.
    timeout 300 "$wine" wineboot -i >"$demo/wineboot.log" 2>&1 || true
    timeout 120 "$wineserver" -w || true
    [ -s "$prefix/system.reg" ] || { say "Wine could not make a prefix: $(tail -n 3 "$demo/wineboot.log" | tr '\n' ' ')"; exit 4; }
    pids=()
    while IFS= read -r file; do
      [ -n "$file" ] || continue
      timeout 120 "$wine" "$site/$file" /VERYSILENT >>"$demo/wineboot.log" 2>&1 &
      pids+=($!)
    done <"$demo/preinstalled.txt"
    for pid in "${pids[@]}"; do wait "$pid" || { say "a demo installer failed in the new prefix"; exit 1; }; done
    timeout 120 "$wineserver" -w || true
    while IFS=$'\t' read -r bundle name version; do
      [ -n "$bundle" ] || continue
      local_dir="$prefix/drive_c/Program Files/Common Files/VST3/$bundle/Contents/Resources"
      mkdir -p "$local_dir"
      printf '{\n  "Name": "%s",\n  "Version": "%s",\n  "Vendor": "Quenmark"\n}\n' "$name" "$version" >"$local_dir/moduleinfo.json"
    done <"$demo/portable.txt"
    touch "$prefix/.quenmark-demo"
  ) || {
    local status=$?
    rm -rf "$prefix"
    [ $status -eq 4 ] && return 4 # Wine cannot start here
    fail "the demo's Wine prefix could not be made"
  }
}

# The prefix when Wine can run here; otherwise the note on what that means. Status 4 without Wine.
prefix_or_note() {
  local status=0
  if find_wine; then make_prefix || status=$?; else status=4; fi
  [ $status -eq 4 ] && no_wine_note
  return $status
}

# --- server --------------------------------------------------------------------------------------------
server_pid() {
  local pid
  [ -f "$run/nginx.pid" ] || return 1
  pid=$(cat "$run/nginx.pid")
  # A pid file left behind by a crash may name an unrelated process by now.
  [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = nginx ] && echo "$pid"
}

port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The catalog the site publishes now: the later products appear once the program has shown the site.
publish_catalog() {
  local which=first
  [ -f "$data/Quenmark/Installer/settings.json" ] && which=full
  cp "$demo/catalogs/$which.json" "$site/catalog.json.tmp" && mv "$site/catalog.json.tmp" "$site/catalog.json"
}

# Exits with status 3 when another program has the demo's port (checked before the slow steps too).
refuse_taken_port() {
  server_pid >/dev/null && return 0
  if port_taken "$1"; then
    say "port $1 is in use by another program (another demo site?); QuenmarkInstallerDemo's site base is fixed to it (QUENMARK_DEMO_SITE_BASE)"
    exit 3
  fi
}

start_server() {
  local port nginx
  port=$(site_port)
  [ -n "$port" ] || fail "QuenmarkInstallerDemo's site base ($(site_base)) is not http://127.0.0.1:PORT/"
  publish_catalog
  if server_pid >/dev/null; then
    return 0
  fi
  refuse_taken_port "$port"
  nginx=$(command -v nginx || echo /usr/sbin/nginx)
  [ -x "$nginx" ] || fail "nginx is missing: it serves the demo site (scripts/install-deps.sh installs nginx-light)"
  # As a real site would: the catalog and the pages compressed, installers and pictures as they are;
  # and the installers at about a megabit, as over a slow line, so the download's progress shows.
  bash "$root/scripts/nginx-conf.sh" "$run" "$port" "$site" --daemon \
    --types 'application/json json; text/html html; image/png png; application/octet-stream exe;' \
    --default-type application/octet-stream \
    --http 'gzip on;' --http 'gzip_types application/json;' --http 'gzip_vary on;' \
    --server 'location / { try_files $uri $uri.html $uri/ =404; }' \
    --server 'location /downloads/ { limit_rate 128k; }' || fail "cannot write the nginx configuration in $run"
  "$nginx" -p "$run" -e "$run/error.log" -c "$run/nginx.conf" || fail "nginx did not start: $(tail -n 3 "$run/error.log" 2>/dev/null)"
  for _ in $(seq 50); do
    port_taken "$port" && { say "serving $(site_base) from $site"; return 0; }
    sleep 0.1
  done
  fail "nginx started but does not answer on port $port: $(tail -n 3 "$run/error.log" 2>/dev/null)"
}

stop_server() {
  local pid
  pid=$(server_pid) || { rm -f "$run/nginx.pid"; return 0; }
  kill "$pid"
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$run/nginx.pid"
  say "stopped the demo site"
}

print_env() {
  printf 'export WINEPREFIX=%q XDG_DATA_HOME=%q WINEDEBUG=-all WINEDLLOVERRIDES=%q\n' "$prefix" "$data" "mscoree,mshtml="
  # The program starts installers with $WINE, else `wine` on the PATH.
  if find_wine && [ "$wine" != "$(command -v wine || true)" ]; then printf 'export WINE=%q\n' "$wine"; fi
  printf 'unset QUENMARK_CATALOG\n' # a local catalog would hide the site
  printf 'export QUENMARK_DEMO_PROGRAM=%q\n' "$program"
}

# Build, prefix and server: what every use of the demo needs.
start() {
  build_all
  refuse_taken_port "$(site_port)"
  prefix_or_note || true
  mkdir -p "$data"
  start_server
}

command=${1:-}
[ $# -gt 0 ] && shift
case "$command" in
  build) build_all ;;
  site) build_stub && build_site ;;
  prefix) prefix_or_note ;;
  start) start ;;
  stop) stop_server ;;
  env) print_env ;;
  reset)
    stop_server
    if find_wine && [ -d "$prefix" ]; then WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true; fi
    rm -rf "$prefix" "$data"
    say "the demo's prefix and data are gone; the next start makes them again"
    ;;
  report)
    was_running=false
    [ -n "$(server_pid 2>/dev/null || true)" ] && was_running=true
    start
    status=0
    (eval "$(print_env)" && "$program" --report "$@") || status=$?
    $was_running || stop_server
    exit $status
    ;;
  *)
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
