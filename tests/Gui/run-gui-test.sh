#!/bin/bash
# run-gui-test.sh OUTDIR DRIVER [offline|closes-itself]: uses the real window as a person would, on
# the demo site.
# Starts Xvfb, a private D-Bus session, the AT-SPI bus launcher and registry (each by pid), then the
# README's run command, scripts/run.sh, as a new user types it (it builds what is missing, serves the
# demo site and opens the window), with a throwaway demo folder (site, Wine prefix, the program's
# data) and home. DRIVER, a script beside this one (driver.py, the test; screenshots.py), works the
# window through its accessibility tree and the keyboard. Then the window gets the close request a
# window manager sends when a person closes it: run.sh must end with 0 and its demo site must be
# stopped. With "offline", the demo site is made but not served, and the demo program starts with
# only the cached copy of an earlier check. With "closes-itself", the driver has made the program
# close on its own (its own update): no close request is sent, and the same end is expected. Fails
# when the program prints any QML warning. Exits 77 (skipped) when no X server can start.
# QUENMARK_GUI_SCREEN (WIDTHxHEIGHT, default 1280x900) sizes the X screen; QT_SCALE_FACTOR passes
# on to the program.
set -euo pipefail
OUT=$(mkdir -p "$1" && cd "$1" && pwd); DRIVER=$2; MODE=${3:-online}
HERE=$(cd "$(dirname "$0")" && pwd); ROOT=$(cd "$HERE/../.." && pwd)
for tool in Xvfb dbus-daemon xdotool /usr/libexec/at-spi-bus-launcher /usr/libexec/at-spi2-registryd; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh adds it)"; exit 77; }
done
/usr/bin/python3 -c 'import gi, Xlib; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    { echo "SKIP: python3-gi with Atspi 2.0, or python3-xlib, is not installed"; exit 77; }
rm -f "$OUT"/*.png
RUN=$(mktemp -d /tmp/quenmark-gui.XXXXXX); PIDS=(); LAUNCHER=""
export QUENMARK_DEMO_DIR="$RUN/demo"
cleanup() {
    local rc=$? i
    if [ -n "$LAUNCHER" ] && kill -0 "$LAUNCHER" 2>/dev/null; then
        kill -- "-$LAUNCHER" 2>/dev/null || true; wait "$LAUNCHER" 2>/dev/null || true
    fi
    bash "$ROOT/scripts/demo-site.sh" stop 2>/dev/null || true
    for w in wineserver /usr/lib/wine/wineserver64; do
        command -v "$w" >/dev/null && WINEPREFIX="$QUENMARK_DEMO_DIR/prefix" "$w" -k 2>/dev/null && break
    done
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
    for i in "${PIDS[@]}"; do wait "$i" 2>/dev/null || true; done
    rm -rf "$RUN"; exit "$rc"
}
trap cleanup EXIT INT TERM
until_ok() { for _ in $(seq 200); do "$@" && return 0; sleep 0.05; done; echo "timeout: $*" >&2; return 1; }
# The request a window manager sends when a person closes the window (window_access.py sends it).
close_request() { /usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import window_access as w; w.close_window()' "$HERE"; }
ends_within_10s() { for _ in $(seq 100); do kill -0 "$LAUNCHER" 2>/dev/null || return 0; sleep 0.1; done; return 1; }
owned() { dbus-send --bus="$1" --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner "string:$2" 2>/dev/null | grep -q true; }

Xvfb -displayfd 3 -screen 0 "${QUENMARK_GUI_SCREEN:-1280x900}x24" -nolisten tcp 3>"$RUN/display" 2>"$RUN/xvfb.log" & PIDS+=($!)
until_ok test -s "$RUN/display" || { echo "SKIP: no X server could start: $(head -c 300 "$RUN/xvfb.log")"; exit 77; }
export DISPLAY=":$(cat "$RUN/display")"
dbus-daemon --session --nofork --address="unix:path=$RUN/bus" --print-address=3 3>"$RUN/addr" & PIDS+=($!)
until_ok test -s "$RUN/addr"; export DBUS_SESSION_BUS_ADDRESS="unix:path=$RUN/bus" XDG_RUNTIME_DIR="$RUN"
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 2>"$RUN/atspi.log" & PIDS+=($!)
until_ok owned "$DBUS_SESSION_BUS_ADDRESS" org.a11y.Bus
A11Y=$(dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress |
       sed -n 's/.*string "\(.*\)"/\1/p')
/usr/libexec/at-spi2-registryd >"$RUN/registryd.log" 2>&1 & PIDS+=($!)
until_ok owned "$A11Y" org.a11y.atspi.Registry

# A new user's computer: a throwaway home; the demo keeps its site, prefix and the program's data
# in QUENMARK_DEMO_DIR. Qt's accessibility bridge is on as a screen reader would turn it on.
mkdir -p "$RUN/home"
export HOME="$RUN/home" XDG_CACHE_HOME="$RUN/home/.cache" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
unset QUENMARK_CATALOG QUENMARK_SHOW_MODAL QT_QUICK_CONTROLS_STYLE XDG_DATA_HOME WINEPREFIX

T1=$(date +%s%N)
if [ "$MODE" = offline ]; then
    # An earlier check left its copy of the catalog; the site does not answer now.
    bash "$ROOT/scripts/demo-site.sh" start >"$OUT/app.log" 2>&1
    bash "$ROOT/scripts/demo-site.sh" stop >>"$OUT/app.log" 2>&1
    eval "$(bash "$ROOT/scripts/demo-site.sh" env)"
    mkdir -p "$XDG_DATA_HOME/Quenmark/Installer"
    cp "$QUENMARK_DEMO_DIR/catalogs/first.json" "$XDG_DATA_HOME/Quenmark/Installer/catalog.json"
    touch -d "today 09:41" "$XDG_DATA_HOME/Quenmark/Installer/catalog.json"
    setsid "$QUENMARK_DEMO_PROGRAM" >>"$OUT/app.log" 2>&1 </dev/null & LAUNCHER=$!
else
    setsid bash "$ROOT/scripts/run.sh" >"$OUT/app.log" 2>&1 </dev/null & LAUNCHER=$!
fi
export QUENMARK_GUI_LAUNCHER_PID=$LAUNCHER
/usr/bin/python3 "$HERE/$DRIVER" "$OUT"
echo "program and driver: $(( ($(date +%s%N) - T1) / 1000000 )) ms"

# Closed as a person closes it, the window ends the program with 0, and run.sh stops the demo site.
if [ "$MODE" != closes-itself ]; then
    close_request
fi
if ! ends_within_10s; then
    import -window root "$OUT/close-not-answered.png" 2>/dev/null || true
    echo "FAIL: the program still runs 10 s after its window was asked to close (or closed itself)" >&2; exit 1
fi
rc=0; wait "$LAUNCHER" || rc=$?; LAUNCHER=""
[ $rc -eq 0 ] || { tail -n 20 "$OUT/app.log"; echo "FAIL: closing the window ended the program with $rc" >&2; exit 1; }
if [ "$MODE" != offline ] && [ -f "$QUENMARK_DEMO_DIR/run/nginx.pid" ]; then
    echo "FAIL: the demo site still runs after the window closed" >&2; exit 1
fi
echo "the window closed with exit code 0$([ "$MODE" = offline ] || echo "; the demo site stopped")"

# The download the close cut short goes on after a restart: the program is started again as before,
# finishes that update, and the site's log shows the range request that fetched only the rest.
if [ "$MODE" != offline ] && [ "$DRIVER" = driver.py ] &&
   [[ -z ${GUI_CHECKS:-} || ,$GUI_CHECKS, == *,closes_during_a_download,* ]]; then
    ls "$QUENMARK_DEMO_DIR"/data/Quenmark/Installer/Downloads/the-ninefold/*.part* 2>/dev/null ||
        { echo "FAIL: closing the window during the download left no .part file to go on from" >&2; exit 1; }
    setsid bash "$ROOT/scripts/run.sh" >>"$OUT/app.log" 2>&1 </dev/null & LAUNCHER=$!
    export QUENMARK_GUI_LAUNCHER_PID=$LAUNCHER
    /usr/bin/python3 "$HERE/$DRIVER" "$OUT" resume
    close_request
    ends_within_10s || { echo "FAIL: the second run still runs 10 s after its window closed" >&2; exit 1; }
    rc=0; wait "$LAUNCHER" || rc=$?; LAUNCHER=""
    [ $rc -eq 0 ] || { echo "FAIL: the second run ended with $rc" >&2; exit 1; }
    grep -E '"GET /downloads/ninefold/[^ ]+ HTTP/[0-9.]+" 206 ' "$QUENMARK_DEMO_DIR/run/access.log" ||
        { tail -n 20 "$QUENMARK_DEMO_DIR/run/access.log"; echo "FAIL: the restarted download asked for the whole file again" >&2; exit 1; }
    echo "the download cut by the close went on after the restart (206 above)"
fi
if grep -E 'qrc:/[^ ]+:[0-9]+|\.qml:[0-9]+' "$OUT/app.log"; then echo "FAIL: QML warnings in app.log" >&2; exit 1; fi
