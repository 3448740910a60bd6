#!/bin/bash
# run-gui-test.sh PROGRAM OUTDIR [DRIVER]: uses the real window as a person would. DRIVER is a script
# beside this one (driver.py, the test; screenshots.py); with QUENMARK_GUI_OFFLINE=1 the program
# finds no catalog file and no site, only the cached copy of an earlier check.
# Starts Xvfb, a private D-Bus session, the AT-SPI bus launcher and registry (each by pid), then
# PROGRAM against the demo catalog (tests/Fixtures/window) in a throwaway data folder, home and
# Wine prefix; runs the driver over its accessibility tree and the keyboard; stops everything by
# pid. Fails when the program prints any QML warning. Exits 77 (skipped) when no X server can start.
set -euo pipefail
APP=$1; OUT=$(mkdir -p "$2" && cd "$2" && pwd); HERE=$(cd "$(dirname "$0")" && pwd)
DRIVER=${3:-driver.py}
FIXTURES=$(cd "$HERE/../Fixtures/window" && pwd)
for tool in Xvfb dbus-daemon xdotool /usr/libexec/at-spi-bus-launcher /usr/libexec/at-spi2-registryd; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh adds it)"; exit 77; }
done
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    { echo "SKIP: python3-gi with Atspi 2.0 is not installed"; exit 77; }
rm -f "$OUT"/*.png
RUN=$(mktemp -d /tmp/quenmark-gui.XXXXXX); PIDS=()
cleanup() {
    local rc=$? i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
    for i in "${PIDS[@]}"; do wait "$i" 2>/dev/null || true; done
    rm -rf "$RUN"; exit "$rc"
}
trap cleanup EXIT INT TERM
until_ok() { for _ in $(seq 200); do "$@" && return 0; sleep 0.05; done; echo "timeout: $*" >&2; return 1; }
owned() { dbus-send --bus="$1" --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner "string:$2" 2>/dev/null | grep -q true; }

Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$RUN/display" 2>"$RUN/xvfb.log" & PIDS+=($!)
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

# The computer the program sees: a throwaway home, data folder and Wine prefix, and the demo
# catalog as the local catalog file (the site itself is fixed when the program is built).
mkdir -p "$RUN/home" "$RUN/data"
cp -r "$FIXTURES/prefix" "$RUN/prefix"
cp "$FIXTURES/catalog.json" "$RUN/catalog.json"
export HOME="$RUN/home" XDG_DATA_HOME="$RUN/data" WINEPREFIX="$RUN/prefix" XDG_CACHE_HOME="$RUN/home/.cache"
if [ "${QUENMARK_GUI_OFFLINE:-0}" = 1 ]; then
    # The site's name never resolves: the program falls back to its cache of an earlier check.
    mkdir -p "$RUN/data/Quenmark/Installer"
    cp "$FIXTURES/catalog.json" "$RUN/data/Quenmark/Installer/catalog.json"
    touch -d "today 09:41" "$RUN/data/Quenmark/Installer/catalog.json"
    unset QUENMARK_CATALOG
else
    export QUENMARK_CATALOG="$RUN/catalog.json"
fi
unset QUENMARK_SHOW_MODAL QT_QUICK_CONTROLS_STYLE

T1=$(date +%s%N)
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$APP" >"$OUT/app.log" 2>&1 </dev/null & PIDS+=($!)
/usr/bin/python3 "$HERE/$DRIVER" "$OUT"
echo "program and driver: $(( ($(date +%s%N) - T1) / 1000000 )) ms"
if grep -E 'qrc:/[^ ]+:[0-9]+|\.qml:[0-9]+' "$OUT/app.log"; then echo "FAIL: QML warnings in app.log" >&2; exit 1; fi
