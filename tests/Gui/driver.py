#!/usr/bin/python3
"""Drives the running program through its accessibility tree and the keyboard: driver.py OUTDIR.
Started by run-gui-test.sh, which sets up the display, the buses, the demo catalog and the prefix."""
import json, os, sys, time
from window_access import *

OUT = sys.argv[1]
a = start()

def status_line():
    return next(n for n in names(a, R.LABEL) if "checked" in n or "Checking" in n)

def card(name):
    return wait(f"the card of {name}", lambda: next((c for c, _ in walk(a) if c.get_name() == name and showing(c)
                                                      and c.get_role() != R.LABEL and c.get_child_count() > 0), None))

def check_now_refreshes():
    before = status_line()
    assert before.startswith("2 updates available"), before
    # One more update published: the next check must show it.
    path = os.environ["QUENMARK_CATALOG"]
    catalog = open(path, encoding="utf-8").read().replace('"latest": { "win": "1.8.2" }', '"latest": { "win": "1.9.0" }')
    open(path, "w", encoding="utf-8").write(catalog)
    act(find(a, R.PUSH_BUTTON, "Check now"))
    wait("the status line to count 3 updates", lambda: status_line().startswith("3 updates available"))

def get_it_runs_the_install():
    deskline = card("Deskline Tools")
    act(find(deskline, R.PUSH_BUTTON, "Install \u2192"))
    # The download starts (busy, with "Cancel") or fails at once with a message in the card.
    outcome = wait("the install to start or fail", lambda: find(deskline, R.PUSH_BUTTON, "Cancel") or
                   next((x for x, _ in walk(deskline) if x.get_role() == R.ALERT and showing(x) and x.get_name()), None))
    if outcome.get_role() == R.PUSH_BUTTON:
        act(outcome)
    wait("the get-it button back", lambda: find(deskline, R.PUSH_BUTTON, "Install \u2192"))

def changelog_opens_and_closes():
    act(find(a, R.PUSH_BUTTON, "Plugins"))  # the plug-ins only: The Hall comes first
    wait("the filter", lambda: not find_named(a, "Deskline Tools"))
    hall = card("The Hall")
    act(find(hall, R.PUSH_BUTTON, "What Changed?"))
    wait("the changelog", lambda: find_named(a, "3.1.0 2026-10-05: New stage presets."))
    assert find(a, R.HEADING, "The Hall"), "the overlay names the product"
    shot(f"{OUT}/changelog.png")
    act(find(a, R.PUSH_BUTTON, "Close"))
    wait("the changelog to go", lambda: not find_named(a, "3.1.0 2026-10-05: New stage presets."))
    act(find(a, R.PUSH_BUTTON, "All"))
    wait("every product again", lambda: find_named(a, "Deskline Tools"))

def table_after_table():
    act(find(a, R.PUSH_BUTTON, "Table"))
    wait("the table", lambda: find(a, R.TABLE, "Products") and find(a, R.TABLE_COLUMN_HEADER, "PRODUCT"))
    assert not find(a, R.LIST, "Products"), "the cards are hidden"
    shot(f"{OUT}/table.png")
    act(find(a, R.PUSH_BUTTON, "Cards"))
    wait("the cards again", lambda: find(a, R.LIST, "Products") and not find(a, R.TABLE, "Products"))

def keyboard_alone():
    focus_window()
    seen = []
    while "What Changed?" not in seen:
        assert len(seen) < 24, f"Tab never reached a changelog link: {seen}"
        before = focused(a)
        key("Tab")
        seen.append(wait("the focus to move", lambda: (f := focused(a)) and f != before and f).get_name())
    print("  tab order:", json.dumps(seen, ensure_ascii=False))
    expected = ["Check now", "All", "Plugins", "Standalone", "Add Ons", "Cards", "Table"]
    assert seen[:7] == expected, f"header, filters, views first: {seen}"
    # Then card by card, in the order of the rows: Deskline Tools (not installed) comes first.
    assert seen[7] == "Install \u2192", seen
    # The focused link is in sight (the cards scroll to it); Space opens the changelog, the focus
    # lands on "Close", and Escape closes it.
    wait("the focused link in sight", lambda: showing(focused(a)))
    key("space")
    wait("the changelog by keyboard", lambda: find(a, R.PUSH_BUTTON, "Close"))
    wait("the focus on Close", lambda: (f := focused(a)) and f.get_name() == "Close")
    key("Escape")
    wait("Escape to close it", lambda: not find(a, R.PUSH_BUTTON, "Close"))

failed = 0
checks = (check_now_refreshes, get_it_runs_the_install, changelog_opens_and_closes, table_after_table, keyboard_alone)
for check in checks:
    t = time.monotonic()
    try:
        check(); print(f"ok   {check.__name__} ({time.monotonic() - t:.2f}s)")
    except Exception as e:
        failed += 1; print(f"FAIL {check.__name__}: {e!r}")
        try:
            shot(f"{OUT}/fail-{check.__name__}.png")
        except Exception:
            pass
print(f"gui: {len(checks) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
