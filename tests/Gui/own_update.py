#!/usr/bin/python3
"""The program's own update, as a new user takes it: own_update.py OUTDIR. Started by
run-gui-test.sh with "closes-itself": the program starts its new installer and closes on its own, and
the harness expects exit code 0, the demo site stopped and not one QML warning on the way out."""
import json, sys, time
from window_access import *

OUT = sys.argv[1]
a = start()
me = find_card(a, "Quenmark Installer")
act(find(me, R.PUSH_BUTTON, "Update Quenmark Installer"))
seen = []
def closed():
    try:
        card = next((c for c, _ in walk(a) if c.get_name() == "Quenmark Installer" and c.get_role() == R.FILLER
                     and c.get_child_count() > 0), None)
        if card:
            note_new(seen, next((p.get_name() for p, _ in walk(card) if p.get_role() == R.PROGRESS_BAR), None))
        return not launcher_alive() or not find(a, R.FRAME, TITLE)
    except GLib.Error:
        return True  # the program has gone while it was read
wait("the program to close after starting its new installer", closed, 120)
# The window may close before the driver sees its last words; the harness checks the rest.
print("  progress:", json.dumps(seen, ensure_ascii=False))
