#!/usr/bin/env bash
# The program's window on real X servers (Xvfb, no window manager): the title it sets, exactly;
# on small and scaled screens a window wholly on the screen; and a place the user gave it, back
# at the next start. Usage: window-on-screen.sh <QuenmarkInstaller>. Exit 77: no X server here.
set -uo pipefail
program="$1"
for tool in Xvfb xdotool xprop /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "skipped: python3-xlib is missing"; exit 77; }

RUN="$(mktemp -d)"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$RUN"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A sandbox: no real home, data folder or Wine prefix; a local catalog, so no network is needed.
export HOME="$RUN/home" XDG_DATA_HOME="$RUN/data" WINEPREFIX="$RUN/prefix" XDG_RUNTIME_DIR="$RUN/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
printf '{"products":{}}' > "$RUN/catalog.json"
export QUENMARK_CATALOG="$RUN/catalog.json" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

# start_x WIDTHxHEIGHT: a fresh X server on a free display; sets DISPLAY and XPID.
start_x() {
  local fifo="$RUN/display.$RANDOM"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$fifo" 2>"$RUN/xvfb.log" &
  XPID=$!; PIDS+=("$XPID")
  for _ in $(seq 100); do [ -s "$fifo" ] && break; sleep 0.1; done
  [ -s "$fifo" ] || { echo "skipped: Xvfb did not start"; cat "$RUN/xvfb.log"; exit 77; }
  export DISPLAY=":$(cat "$fifo")"
}
stop_x() { kill "$XPID" 2>/dev/null; wait "$XPID" 2>/dev/null; }

# start_program: the program on $DISPLAY; sets PPID_ and WID (its window, once mapped).
start_program() {
  "$program" >"$RUN/program.log" 2>&1 &
  PPID_=$!; PIDS+=("$PPID_")
  WID=$(timeout 30 xdotool search --sync --onlyvisible --pid "$PPID_" 2>/dev/null | head -n1)
  [ -n "$WID" ] || { fail "no window appeared on a $SCREEN screen"; cat "$RUN/program.log"; return 1; }
  sleep 0.5 # let the window settle where it is placed
}
# close_program: the request a window manager sends when the user closes the window.
close_program() {
  WID="$WID" /usr/bin/python3 - <<'PY'
import os
from Xlib import X, display, protocol
d = display.Display()
w = d.create_resource_object("window", int(os.environ["WID"]))
protocols, delete = d.intern_atom("WM_PROTOCOLS"), d.intern_atom("WM_DELETE_WINDOW")
w.send_event(protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])))
d.sync()
d.close()
PY
  timeout 20 tail --pid="$PPID_" -f /dev/null || fail "the program did not end when its window closed"
}
# geometry: "X Y WIDTH HEIGHT" of the window, in the screen's pixels.
geometry() {
  xdotool getwindowgeometry --shell "$WID" | awk -F= '{v[$1]=$2} END {print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]}'
}

# screen (WIDTHxHEIGHT), Qt's scale, the geometry expected there.
cases=(
  "800x600 1 0 32 800 568"
  "1366x768 1 203 32 960 736"
  "2560x1440 2 320 64 1920 1376"
  "1920x1080 1 480 176 960 760"
)
for entry in "${cases[@]}"; do
  read -r SCREEN scale ex ey ew eh <<<"$entry"
  rm -rf "$XDG_DATA_HOME/Quenmark"
  start_x "$SCREEN"
  QT_SCALE_FACTOR="$scale" start_program || { stop_x; continue; }
  title=$(xprop -id "$WID" _NET_WM_NAME WM_NAME)
  expected_title=$'_NET_WM_NAME(UTF8_STRING) = "The Installer \u2014 Quenmark"'
  grep -qxF "$expected_title" <<<"$title" || fail "title on $SCREEN: $title"
  read -r x y w h <<<"$(geometry)"
  sw=${SCREEN%x*}; sh=${SCREEN#*x}
  if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt "$sw" ] || [ $((y + h)) -gt "$sh" ]; then
    fail "on a $SCREEN screen at scale $scale the window is at $x,$y size ${w}x$h: not wholly on the screen"
  fi
  [ "$x $y $w $h" = "$ex $ey $ew $eh" ] || fail "on $SCREEN at scale $scale: $x $y $w $h, expected $ex $ey $ew $eh"
  kill "$PPID_"; wait "$PPID_" 2>/dev/null
  stop_x
done

# A place the user gave the window is where it opens next time.
SCREEN=1920x1080
rm -rf "$XDG_DATA_HOME/Quenmark"
start_x "$SCREEN"
if start_program; then
  xdotool windowsize --sync "$WID" 1000 640 && xdotool windowmove --sync "$WID" 150 120
  sleep 0.5
  close_program
  settings="$XDG_DATA_HOME/Quenmark/Installer/settings.json"
  grep -qF '"window":{"x":150,"y":120,"width":1000,"height":640,"maximized":false}' "$settings" \
    || fail "the window's place was not saved: $(cat "$settings" 2>/dev/null)"
  if start_program; then
    read -r x y w h <<<"$(geometry)"
    [ "$x $y $w $h" = "150 120 1000 640" ] || fail "reopened at $x $y $w $h, expected 150 120 1000 640"
    kill "$PPID_"; wait "$PPID_" 2>/dev/null
  fi
fi
stop_x

[ "$failures" -eq 0 ] && echo "window on screen: all cases passed"
exit $((failures > 0))
