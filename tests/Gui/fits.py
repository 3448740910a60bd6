#!/usr/bin/python3
"""The window on the screen it was given (run-gui-test.sh with QUENMARK_GUI_SCREEN and
QT_SCALE_FACTOR): fits.py OUTDIR. The window lies wholly on the screen, and in both views every
action button of a product in sight lies wholly inside the window and inside the view that shows it."""
import os, subprocess, sys, time
from window_access import *

OUT = sys.argv[1]
SCREEN = os.environ.get("QUENMARK_GUI_SCREEN", "1280x900")
ACTIONS = ("Install ", "Update ", "Get ", "Uninstall ", "Cancel ")

def rect(acc):
    e = Atspi.Component.get_extents(acc, Atspi.CoordType.SCREEN)
    return e.x, e.y, e.x + e.width, e.y + e.height

def inside(inner, outer):
    return inner[0] >= outer[0] and inner[1] >= outer[1] and inner[2] <= outer[2] and inner[3] <= outer[3]

a = start()
time.sleep(0.5)  # the cards settle once the rows have come
sw, sh = (int(v) for v in xdo("getdisplaygeometry").split())
geo = dict(line.split("=") for line in xdo("getwindowgeometry", "--shell", window_id()).split())
wx, wy, ww, wh = int(geo["X"]), int(geo["Y"]), int(geo["WIDTH"]), int(geo["HEIGHT"])
print(f"  screen {sw}x{sh} (scale {os.environ.get('QT_SCALE_FACTOR', '1')}): window at {wx},{wy} size {ww}x{wh}")
failed = []
if not inside((wx, wy, wx + ww, wy + wh), (0, 0, sw, sh)):
    failed.append(f"the window ({wx},{wy} {ww}x{wh}) is not wholly on the {sw}x{sh} screen")
frame = rect(find(a, R.FRAME, TITLE))

def check(view_name, role):
    if view_name == "Table":
        act(segment(a, "Table"))
    view = wait(f"the {view_name.lower()}", lambda: find(a, role, "Products"))
    time.sleep(0.5)
    shown = rect(view)
    def buttons_in_sight():
        buttons = [b for b, _ in walk(view) if b.get_role() == R.PUSH_BUTTON and showing(b)
                   and b.get_name().startswith(ACTIONS)]
        # A product in sight: its button's middle is within the view's height.
        return [b for b in buttons if shown[1] <= (rect(b)[1] + rect(b)[3]) / 2 <= shown[3]]
    in_sight = buttons_in_sight()
    # On a small screen a card is taller than the view: the buttons of its foot come into sight as
    # the person wheels down.
    for _ in range(6):
        if in_sight:
            break
        Atspi.generate_mouse_event((shown[0] + shown[2]) // 2, (shown[1] + shown[3]) // 2, "b5c")
        time.sleep(0.3)
        in_sight = buttons_in_sight()
    if not in_sight:
        failed.append(f"{view_name}: no action button in sight")
    for b in in_sight:
        r = rect(b)
        if not inside(r, frame) or not (shown[0] <= r[0] and r[2] <= shown[2]):
            failed.append(f"{view_name}: {b.get_name()!r} at {r} outside the window {frame} or the view {shown}")
    print(f"  {view_name}: {len(in_sight)} action buttons in sight, {sum(1 for b in in_sight if inside(rect(b), frame))} inside")
    shot(f"{OUT}/{view_name.lower()}-{SCREEN}.png")

check("Cards", R.LIST)
check("Table", R.TABLE)
act(segment(a, "Cards"))  # the next start opens with the cards again
for f in failed:
    print("FAIL", f)
sys.exit(1 if failed else 0)
