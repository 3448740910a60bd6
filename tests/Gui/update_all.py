#!/usr/bin/python3
""""Update all" as a person takes it on the demo site: update_all.py OUTDIR. Started by
run-gui-test.sh in a demo folder of its own. The confirmation lists every update with a check box
named after its product; The Hall changes how saved projects sound, so it shows its warning and starts
unticked. The program's own update is unticked too (it would close the window before the summary can
be read). Every other update then installs, one installer at a time, and the summary stays in the
window and in the status line until dismissed."""
import json, sys, time
from window_access import *

OUT = sys.argv[1]
a = start()
xdo("windowmove", window_id(), "0", "0")
xdo("windowsize", window_id(), "1280", "900")
HEADS_UP = ("Heads up: this changes how projects you've already saved will sound. "
            "Finish any mix you have open before updating.")
RUNNING = "Installer is running \u2014 follow its prompts."

def button_starting(text):
    return next((b for b, _ in walk(a) if b.get_role() == R.PUSH_BUTTON and showing(b)
                 and b.get_name().startswith(text)), None)

def checked(box):
    return box.get_state_set().contains(S.CHECKED)

def toggle(box):
    n = Atspi.Action.get_n_actions(box)
    found = [Atspi.Action.get_action_name(box, i) for i in range(n)]
    act(box, "Toggle" if "Toggle" in found else "Press")

button = wait("Update all", lambda: button_starting("Update all ("))
print(f"  header: {button.get_name()!r}")
assert button.get_name() == "Update all (4)", button.get_name()
focus_window()  # no window manager: the window gets the keyboard only so
act(button)
dialog = wait("the confirmation", lambda: find(a, R.DIALOG, "Update all"))
boxes = wait("its check boxes", lambda: {b.get_name(): b for b, _ in walk(dialog)
                                         if b.get_role() == R.CHECK_BOX and showing(b)} or None)
print("  listed:", json.dumps({n: checked(b) for n, b in boxes.items()}, ensure_ascii=False))
assert set(boxes) == {"The Hall", "The Ninefold", "The Porch", "Quenmark Installer"}, sorted(boxes)
assert not checked(boxes["The Hall"]), "a breaking update is taken only when ticked"
assert all(checked(boxes[n]) for n in ("The Ninefold", "The Porch", "Quenmark Installer"))
assert find_named(dialog, HEADS_UP), "The Hall's warning is shown"
shot(f"{OUT}/update-all.png")
f = wait("the focus in the confirmation", lambda: focused(a))
assert f.get_role() == R.CHECK_BOX and f.get_name() == "The Hall", (f.get_role_name(), f.get_name())

toggle(boxes["Quenmark Installer"])
wait("the own update unticked", lambda: not checked(boxes["Quenmark Installer"]))
act(wait("the start button", lambda: find(dialog, R.PUSH_BUTTON, "Update 2")))
wait("the confirmation to close", lambda: not find(a, R.DIALOG, "Update all"))

# The table with the plug-ins only, so that every row concerned is in sight: each row shows its own
# progress, and never two installers run at once.
act(segment(a, "Table"))
act(segment(a, "Plugins"))
wait("the table", lambda: find(a, R.TABLE, "Products"))
seen = {"The Ninefold": [], "The Porch": []}
def row_of(name):
    return next((r for r, _ in walk(a) if r.get_name() == name and r.get_role() == R.FILLER
                 and r.get_child_count() > 0 and showing(r)), None)
def step_of(name):
    if not (r := row_of(name)):
        return None
    shown = [x.get_name() for x, _ in walk(r) if x.get_role() == R.LABEL and showing(x)]
    return next((t for t in shown if t.startswith(("Downloading", "Verif", "Starting", "Installer", "Already"))), None)
def summary():
    running = []
    for name, texts in seen.items():
        p = step_of(name)
        note_new(texts, p)
        if p == RUNNING:
            running.append(name)
    if len(running) > 1:
        # The rows are read one after another: the one read first may have ended, and handed its turn
        # on, before the next was read. Read again in the same order, each after the other's read.
        running = [n for n in running if step_of(n) == RUNNING]
    assert len(running) < 2, f"two installers at once: {running}"
    return next((n for n in names(a, R.ALERT) if " updated" in n), None)
text = wait("the summary", summary, 240)
print("  progress:", json.dumps(seen, ensure_ascii=False))
assert all(RUNNING in texts for texts in seen.values()), "each row tells a reader its installer runs"
print(f"  summary: {text!r}")
assert text == "2 updated", text
assert "2 updated" in names(a, R.LABEL), "the status line tells it too"
for name in ("The Ninefold", "The Porch"):
    wait(f"{name} up to date", lambda: chip(row_of(name)) == "up to date", 30)
assert chip(row_of("The Hall")) == "update available", "The Hall was left out"
shot(f"{OUT}/update-all-summary.png")

act(find(a, R.PUSH_BUTTON, "Dismiss the update summary"))
# (the status line keeps the words, and readers heard them as an alert of their own)
wait("the summary to go", lambda: not find(a, R.PUSH_BUTTON, "Dismiss the update summary"))
b = wait("Update all again", lambda: button_starting("Update all ("))
assert b.get_name() == "Update all (2)", b.get_name()  # The Hall and the program's own update
act(segment(a, "All"))
act(segment(a, "Cards"))
