#!/usr/bin/python3
"""Takes the pictures a new user sees first: screenshots.py OUTDIR. Started by scripts/screenshots.sh
through run-gui-test.sh on the demo site (with "offline": its cached copy only, the site down)."""
import os, sys, time
from window_access import *

OUT = sys.argv[1]
a = start()
time.sleep(0.8)  # pictures decode after the rows appear
if any(n.startswith("Couldn't reach") for n in names(a, R.ALERT)):
    shot(f"{OUT}/offline.png")
    sys.exit(0)

shot(f"{OUT}/demo.png")  # the first screen: the cards
act(segment(a, "Table"))
wait("the table", lambda: find(a, R.TABLE, "Products"))
# Wider than the 960 it opens with: the demo's long add-on names need about 1,120 and would
# otherwise show the table's horizontal scroll bar and cut the actions.
xdo("windowmove", window_id(), "0", "0")  # all of it on the 1280-wide screen
xdo("windowsize", window_id(), "1240", "760")
time.sleep(0.6)
shot(f"{OUT}/table.png")
xdo("windowsize", window_id(), "960", "760")
time.sleep(0.3)
act(segment(a, "Cards"))
act(segment(a, "Plugins"))
hall = find_card(a, "The Hall")
act(find(hall, R.PUSH_BUTTON, "What changed in The Hall"))
wait("the changelog", lambda: find(a, R.PUSH_BUTTON, "Close"))
time.sleep(0.3)
shot(f"{OUT}/changelog.png")
act(find(a, R.PUSH_BUTTON, "Close"))
wait("the changelog to go", lambda: not find(a, R.PUSH_BUTTON, "Close"))
act(segment(a, "All"))
act(next(b for b, _ in walk(a) if b.get_role() == R.PUSH_BUTTON and showing(b) and b.get_name().startswith("Update all (")))
wait("the update-all confirmation", lambda: find(a, R.DIALOG, "Update all"))
time.sleep(0.3)
shot(f"{OUT}/update-all.png")
act(find(find(a, R.DIALOG, "Update all"), R.PUSH_BUTTON, "Cancel"))
wait("the confirmation to go", lambda: not find(a, R.DIALOG, "Update all"))
