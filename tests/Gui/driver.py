#!/usr/bin/python3
"""Uses the window on the demo site as a new user would, through its accessibility tree and the
keyboard: driver.py OUTDIR [resume]. Started by run-gui-test.sh, which has typed the README's run command
(scripts/run.sh) with a throwaway demo folder ($QUENMARK_DEMO_DIR: the site nginx serves, the Wine
prefix with a few demo products installed in older versions, the program's data). With "resume",
the program has been started again after its window was closed during a download: that update is
finished, going on from the bytes the first run kept."""
import json, os, re, sys, time
from window_access import *

OUT = sys.argv[1]
SITE_CATALOG = os.path.join(os.environ["QUENMARK_DEMO_DIR"], "site", "catalog.json")
a = start()
# All of the screen, so that the plug-ins fit without scrolling (no window manager places it).
xdo("windowmove", window_id(), "0", "0")
xdo("windowsize", window_id(), "1280", "900")

def status_line():
    return next(n for n in names(a, R.LABEL) if "checked" in n or "Checking" in n)

def card(name):
    return find_card(a, name)

def in_sight(card_, role, name):
    """The card's control, wheeling the cards down until it is on screen, as a person scrolls."""
    cards = find(a, R.LIST, "Products")
    e = Atspi.Component.get_extents(cards, Atspi.CoordType.SCREEN)
    for _ in range(40):
        if found := find(card_, role, name):
            return found
        Atspi.generate_mouse_event(e.x + e.width // 2, e.y + e.height // 2, "b5c")
        time.sleep(0.1)
    raise AssertionError(f"{name!r} of {card_.get_name()!r} never came into sight")

def showing_filter(name):
    act(segment(a, name))
    time.sleep(0.2)

def progress_text(card_):
    return next((p.get_name() for p, _ in walk(card_) if p.get_role() == R.PROGRESS_BAR and showing(p)), None)

def alert_text(card_):
    return next((x.get_name() for x, _ in walk(card_) if x.get_role() == R.ALERT and showing(x) and x.get_name()), None)

def busy(card_):  # "Cancel" shows exactly while the product's action runs (named with the product)
    return find(card_, R.PUSH_BUTTON, "Cancel " + card_.get_name()) is not None

def gone(acc):
    """A card or row that a refresh has replaced: its object is deleted, or no longer on screen."""
    try:
        return not showing(acc) or acc.get_state_set().contains(S.DEFUNCT)
    except GLib.Error:
        return True

def owner(acc):
    """The product whose card or table row holds `acc` (or is it), else None."""
    while acc is not None:
        parent = acc.get_parent()
        if acc.get_role() == R.FILLER and parent is not None and parent.get_role() in (R.LIST, R.TABLE):
            return acc.get_name()
        acc = parent
    return None

def showing_view(name, role):
    act(segment(a, name))
    wait(f"the {name.lower()} view", lambda: find(a, role, "Products"))

def double_click(acc):
    """Two real clicks at the element's centre, as a person double-clicks."""
    e = Atspi.Component.get_extents(acc, Atspi.CoordType.SCREEN)
    xdo("mousemove", "--sync", str(e.x + e.width // 2), str(e.y + e.height // 2), "click", "--repeat", "2", "1")

def install_ends(name, timeout=120):
    """Waits for the product's action to end: the status chip, with the progress texts seen."""
    seen = []
    def ended():
        r = card(name)
        note_new(seen, progress_text(r))
        return not busy(r) and not progress_text(r) and (chip(r) or "?")
    return wait(f"the action on {name} to end", ended, timeout), seen

def site_publishes(change):
    """The demo site's catalog, changed by `change(products)`; replaced whole, so that no check reads
    it half written."""
    catalog = json.load(open(SITE_CATALOG, encoding="utf-8"))
    change(catalog["products"])
    with open(SITE_CATALOG + ".tmp", "w", encoding="utf-8") as f:
        json.dump(catalog, f)
    os.replace(SITE_CATALOG + ".tmp", SITE_CATALOG)

def own_update_row():
    me = card("Quenmark Installer")
    assert chip(me) == "update available", chip(me)
    assert find(me, R.PUSH_BUTTON, "Update Quenmark Installer"), "the program offers its own update"

def check_now_refreshes():
    before = int(re.match(r"(\d+) updates available", status_line()).group(1))
    # The site publishes a newer Deskline Tools: the next check must count it.
    site_publishes(lambda products: products["deskline-tools"]["latest"].update(win="1.5.0"))
    act(find(a, R.PUSH_BUTTON, "Check now"))
    wait(f"the status line to count {before + 1} updates",
         lambda: status_line().startswith(f"{before + 1} updates available"))
    wait("Deskline Tools to offer the update", lambda: chip(card("Deskline Tools")) == "update available")

def wrong_digest_is_refused():
    lx = card("LX Bundle Sheet Editor")
    act(find(lx, R.PUSH_BUTTON, "Install LX Bundle Sheet Editor"))
    wait("the download to start", lambda: busy(lx))  # which clears the table's try's message
    alert = wait("the refusal", lambda: not busy(lx) and alert_text(lx), 30)
    assert alert == "The download doesn't match what 127.0.0.1 published (sha256 mismatch). Try again.", alert
    assert chip(lx) == "not installed", chip(lx)

def two_installs_together():
    # The Porch starts while The Rafters' action runs. The Rafters' refresh comes while The Porch's runs
    # (under Wine it ends with The Porch's installer: `wineserver -w` waits for every program of the
    # prefix): The Porch then still shows its progress, or has ended up to date, never stale.
    showing_filter("Plugins")
    seen = {"The Rafters": [], "The Porch": []}
    def note(name):
        r = card(name)
        note_new(seen[name], progress_text(r))
        return r
    act(in_sight(card("The Rafters"), R.PUSH_BUTTON, "Install The Rafters"))
    # The Porch starts while The Rafters' action is under way, whichever step it has reached: a
    # loaded machine may read the tree too slowly to catch one particular step.
    wait("The Rafters' action under way", lambda: progress_text(note("The Rafters")), 60)
    act(in_sight(card("The Porch"), R.PUSH_BUTTON, "Update The Porch"))
    def rafters_done():
        note("The Porch")
        r = note("The Rafters")
        return chip(r) == "up to date" and not busy(r)
    wait("The Rafters to end up to date", rafters_done, 120)
    porch = card("The Porch")
    assert (busy(porch) and progress_text(porch)) or chip(porch) == "up to date", \
        f"The Porch lost its progress in The Rafters' refresh: {chip(porch)!r}, {seen['The Porch']}"
    wait("The Porch to end", lambda: not busy(note("The Porch")) and not progress_text(card("The Porch")), 120)
    print("  progress:", json.dumps(seen, ensure_ascii=False))
    for name, texts in seen.items():
        assert any(t.startswith("Downloading\u2026 ") for t in texts), (name, texts)
        assert chip(card(name)) == "up to date", (name, chip(card(name)))
    showing_filter("All")

def uninstall_then_install_by_keyboard():
    showing_filter("Plugins")
    rafters = lambda: card("The Rafters")  # looked up afresh: each refresh rebuilds the cards
    act(in_sight(rafters(), R.PUSH_BUTTON, "Uninstall The Rafters"))
    act(in_sight(rafters(), R.PUSH_BUTTON, "Yes, uninstall"))
    state, _ = install_ends("The Rafters")
    assert state == "not installed", state
    # Install from the keyboard: the focus on the get-it button, Space.
    focus_window()
    Atspi.Component.grab_focus(in_sight(rafters(), R.PUSH_BUTTON, "Install The Rafters"))
    wait("the focus on Install", lambda: (f := focused(a)) and f.get_name() == "Install The Rafters")
    key("space")
    wait("the install to start", lambda: busy(rafters()))
    state, seen = install_ends("The Rafters")
    print("  progress:", json.dumps(seen, ensure_ascii=False))
    assert state == "up to date", state
    # The installer downloaded before is reused: no download this time.
    assert "Installer is running \u2014 follow its prompts." in seen, seen
    shot(f"{OUT}/installed.png")
    # The rebuilt card keeps the focus: the next Tab goes on from the product, not from the top.
    f = wait("the focus with The Rafters", lambda: (f := focused(a)) and owner(f) == "The Rafters" and f)
    print(f"  focus after the install: {f.get_role_name()} {f.get_name()!r} of {owner(f)!r}")
    showing_filter("All")

def double_click_installs():
    # In the table "Cancel" takes the get-it button's very place: the second click lands on it.
    showing_view("Table", R.TABLE)
    showing_filter("Plugins")
    rafters = lambda: card("The Rafters")
    act(find(rafters(), R.PUSH_BUTTON, "Uninstall The Rafters"))
    act(wait("the question", lambda: find(rafters(), R.PUSH_BUTTON, "Yes, uninstall")))
    state, _ = install_ends("The Rafters")
    assert state == "not installed", state
    double_click(wait("Install", lambda: find(rafters(), R.PUSH_BUTTON, "Install The Rafters")))
    try:
        wait("the install to run", lambda: busy(rafters()) or chip(rafters()) == "up to date")
    except AssertionError:
        raise AssertionError(f"no install runs after the double click; The Rafters is {chip(rafters())!r}")
    state, _ = install_ends("The Rafters")
    assert state == "up to date", f"a double click on Install ended {state!r}"
    showing_filter("All")
    showing_view("Cards", R.LIST)

def changelog_opens_and_closes():
    showing_filter("Plugins")
    hall = card("The Hall")
    act(find(hall, R.PUSH_BUTTON, "What changed in The Hall"))
    wait("the changelog", lambda: find(a, R.PUSH_BUTTON, "Close"))
    assert find(a, R.HEADING, "The Hall") and find_named(a, "3.2.0 2026-12-01: Early reflections recalculated for the large room."), \
        "the overlay names the product and its releases"
    act(find(a, R.PUSH_BUTTON, "Close"))
    wait("the changelog to go", lambda: not find(a, R.PUSH_BUTTON, "Close"))
    showing_filter("All")

def wrong_digest_in_the_table():
    showing_view("Table", R.TABLE)
    showing_filter("Standalone")
    lx = lambda: card("LX Bundle Sheet Editor")
    act(find(lx(), R.PUSH_BUTTON, "Install LX Bundle Sheet Editor"))
    wait("the download to start", lambda: busy(lx()) or alert_text(lx()))
    alert = wait("the refusal in the row", lambda: not busy(lx()) and alert_text(lx()), 30)
    assert alert == "The download doesn't match what 127.0.0.1 published (sha256 mismatch). Try again.", alert
    showing_filter("All")
    showing_view("Cards", R.LIST)

def check_now_during_a_download():
    # The refresh keeps the card of a product that has not changed: the running update goes on in
    # The Hall's card and ends. The site renames The Cellar, which shows that the refresh has run.
    showing_filter("Plugins")
    hall = card("The Hall")
    act(in_sight(hall, R.PUSH_BUTTON, "Update The Hall"))
    act(in_sight(card("The Hall"), R.PUSH_BUTTON, "Update anyway"))
    wait("the download to run", lambda: (p := progress_text(card("The Hall"))) and p.startswith("Downloading\u2026 "))
    old = card("The Hall")
    site_publishes(lambda products: products["the-cellar"].update(name="The Cellar II"))
    act(find(a, R.PUSH_BUTTON, "Check now"))
    wait("the refresh to rename The Cellar", lambda: card("The Cellar II"), 30)
    assert not gone(old), "the refresh rebuilt the card of The Hall, which had not changed"
    new = card("The Hall")
    progress = progress_text(new)
    assert progress and busy(new), f"after the refresh The Hall shows {progress!r}, busy {busy(new)}"
    print(f"  after the refresh: {progress}")
    state, seen = install_ends("The Hall")
    assert state == "up to date", (state, seen)
    showing_filter("All")

def table_after_table():
    act(segment(a, "Table"))
    wait("the table", lambda: find(a, R.TABLE, "Products") and header_button("Product"))
    assert not find(a, R.LIST, "Products"), "the cards are hidden"
    act(segment(a, "Cards"))
    wait("the cards again", lambda: find(a, R.LIST, "Products") and not find(a, R.TABLE, "Products"))

def keyboard_alone():
    focus_window()
    f = focused(a)
    print(f"  focus before: {f and f.get_role_name()} {f and f.get_name()!r} of {f and owner(f)!r}")
    seen = []
    while not any(n.startswith("What changed in ") for n in seen):
        assert len(seen) < 24, f"Tab never reached a changelog link: {seen}"
        before = focused(a)
        key("Tab")
        seen.append(wait("the focus to move", lambda: (f := focused(a)) and f != before and f).get_name())
    print("  tab order:", json.dumps(seen, ensure_ascii=False))
    expected = ["Check now", "All", "Plugins", "Standalone", "Add Ons", "Cards", "Table"]
    assert seen[0] == "Search products", f"the header's search field first: {seen}"
    assert seen[1].startswith("Update all ("), f"then the header's Update all: {seen}"
    assert seen[2:9] == expected, f"header, filters, views first: {seen}"
    # Then card by card, in the order of the rows: Deskline Tools first, its info dot first.
    assert seen[9] == "What is Deskline Tools?", seen
    wait("the focused link in sight", lambda: showing(focused(a)))
    key("space")
    wait("the changelog by keyboard", lambda: find(a, R.PUSH_BUTTON, "Close"))
    wait("the focus on Close", lambda: (f := focused(a)) and f.get_name() == "Close")
    key("Escape")
    wait("Escape to close it", lambda: not find(a, R.PUSH_BUTTON, "Close"))

def updates_counted():
    m = re.match(r"(?:\d+ new \u00B7 )?(\d+) updates? available", status_line())
    return int(m.group(1)) if m else 0

def earlier_release_then_skip():
    # Back to the release a mix was made with, from the changelog; then the update held back.
    showing_filter("Plugins")
    hall = lambda: card("The Hall")
    act(in_sight(hall(), R.PUSH_BUTTON, "What changed in The Hall"))
    act(wait("the earlier release", lambda: find(a, R.PUSH_BUTTON, "Install 3.0.0 of The Hall")))
    question = wait("the question", lambda: next((n for n in names(a, R.ALERT) if n.startswith("Replace ")), None))
    assert re.fullmatch(r"Replace 3\.[12]\.0 with 3\.0\.0\?", question), question
    act(find(a, R.PUSH_BUTTON, "Yes, install 3.0.0"))
    wait("the changelog to go", lambda: not find(a, R.PUSH_BUTTON, "Close"))
    wait("the install to start", lambda: busy(hall()) or chip(hall()) == "update available")
    state, seen = install_ends("The Hall")
    print("  progress:", json.dumps(seen, ensure_ascii=False))
    assert state == "update available", (state, seen)
    assert find_named(hall(), "Installed version:   3.0.0"), "The Hall shows 3.0.0 installed"
    updates = updates_counted()
    act(in_sight(hall(), R.PUSH_BUTTON, "Skip this version of The Hall"))
    wait("the update skipped", lambda: chip(hall()) == "update skipped")
    assert updates_counted() == updates - 1, (updates, status_line())
    act(in_sight(hall(), R.PUSH_BUTTON, "What changed in The Hall"))
    act(wait("Don't skip", lambda: find(a, R.PUSH_BUTTON, "Don't skip this version of The Hall")))
    wait("the update offered again", lambda: chip(hall()) == "update available")
    wait("the count back", lambda: updates_counted() == updates)
    act(find(a, R.PUSH_BUTTON, "Close"))
    wait("the changelog to go", lambda: not find(a, R.PUSH_BUTTON, "Close"))
    showing_filter("All")

def header_button(column):
    """The table's header for the column: a button named by the column and its sort state."""
    return next((b for b, _ in walk(a) if b.get_role() == R.PUSH_BUTTON and showing(b)
                 and b.get_name().startswith(column + ", ")), None)

def shown_rows(role):
    """The names of the cards (LIST) or table rows (TABLE) in sight, top to bottom, left to right."""
    view = find(a, role, "Products")
    rows = [c for i in range(view.get_child_count()) if (c := view.get_child_at_index(i)) and showing(c)
            and c.get_role() == R.FILLER and c.get_child_count() > 0 and c.get_name()]  # not the header
    place = lambda r: (lambda e: (e.y, e.x))(Atspi.Component.get_extents(r, Atspi.CoordType.SCREEN))
    return [(r.get_name(), r) for r in sorted(rows, key=place)]

def find_and_sort():
    # Typing narrows the cards as one types, letter case and accents aside; Escape brings them back.
    everything = [n for n, _ in shown_rows(R.LIST)]
    assert len(everything) > 2 and any("hall" not in n.lower() for n in everything), everything
    focus_window()
    key("ctrl+f")
    wait("the focus in the search field", lambda: (f := focused(a)) and f.get_name() == "Search products")
    # Letters in another case (accents are the view model's tests': under Xvfb, xdotool cannot
    # type what the keyboard map lacks, and Qt does not see a keysym mapped for the moment)
    xdo("type", "--delay", "40", "hALL")
    hall = ["The Hall", "The Hall \u2014 Pickup Rooms"]
    wait(f"the cards to narrow to {hall}", lambda: [n for n, _ in shown_rows(R.LIST)] == hall)
    print("  searching \"hALL\":", json.dumps([n for n, _ in shown_rows(R.LIST)], ensure_ascii=False))
    key("Escape")
    # Every card again (from the top: the short list has put the view there).
    wait("all cards again", lambda: (shown := [n for n, _ in shown_rows(R.LIST)]) and len(shown) > 2
         and any("hall" not in n.lower() for n in shown))
    key("Escape")
    wait("the focus out of the search field", lambda: (f := focused(a)) is None or f.get_name() != "Search products")

    # A header click sorts the table; a second one reverses it.
    showing_view("Table", R.TABLE)
    showing_filter("Plugins")
    before = [n for n, _ in shown_rows(R.TABLE)]
    click(wait("the product header", lambda: header_button("Product")))
    wait("sorted by product", lambda: header_button("Product").get_name() == "Product, sorted ascending")
    ascending = [n for n, _ in shown_rows(R.TABLE)]
    assert ascending == sorted(before), (before, ascending)
    click(header_button("Product"))
    wait("reversed", lambda: header_button("Product").get_name() == "Product, sorted descending")
    descending = [n for n, _ in shown_rows(R.TABLE)]
    assert descending == sorted(before, reverse=True), descending
    # By status: rows of one status keep the list's own order (by name: nothing is new here).
    click(header_button("Status"))
    wait("sorted by status", lambda: header_button("Status").get_name() == "Status, sorted ascending")
    assert header_button("Product").get_name() == "Product, not sorted"
    by_status = [(chip(r), n) for n, r in shown_rows(R.TABLE)]
    assert by_status == sorted(by_status), by_status
    print("  by status:", json.dumps(by_status, ensure_ascii=False))
    shot(f"{OUT}/sorted-by-status.png")
    # The sort is kept; by name it is the list's own order again (nothing is new), as the checks
    # after this one expect.
    click(header_button("Product"))
    wait("sorted by product", lambda: header_button("Product").get_name() == "Product, sorted ascending")
    showing_filter("All")
    showing_view("Cards", R.LIST)

def closes_during_a_download():
    # The harness closes the window next: the program must end with 0 with this download running.
    showing_filter("Plugins")
    ninefold = card("The Ninefold")
    act(find(ninefold, R.PUSH_BUTTON, "Update The Ninefold"))
    wait("the download to run", lambda: (p := progress_text(ninefold)) and p.startswith("Downloading\u2026 "))

def resumes_after_a_restart():
    # The run before was closed during this download; its ".part" file is picked up where it ended
    # (run-gui-test.sh reads the site's log for the range request).
    showing_filter("Plugins")
    ninefold = lambda: card("The Ninefold")
    act(in_sight(ninefold(), R.PUSH_BUTTON, "Update The Ninefold"))
    seen = []
    def note_progress():
        n = ninefold()
        note_new(seen, progress_text(n))
        return chip(n) == "up to date" and not progress_text(n)
    wait("the update to end up to date", note_progress, 120)
    print("  progress:", json.dumps(seen, ensure_ascii=False))
    counts = [s for s in seen if s.startswith("Downloading\u2026 ") and " / " in s]
    assert counts, seen
    assert not counts[0].startswith("Downloading\u2026 0 KB"), f"the count starts from the kept bytes: {counts[0]}"
    showing_filter("All")

class Heard:
    """AT-SPI events of the program as a screen reader receives them: value changes, names that
    change, and alerts that appear (what Orca reads out where its focus is not)."""
    KINDS = ("object:property-change:accessible-value", "object:property-change:accessible-name",
             "object:state-changed:showing")
    def __init__(self):
        self.events = []
        self.listener = Atspi.EventListener.new(self.note)
        for kind in self.KINDS:
            self.listener.register(kind)
    def note(self, e):
        try:
            self.events.append((e.type, e.source.get_role(), e.source.get_name(), e.detail1))
        except GLib.Error:
            pass
    def pump(self):
        while GLib.MainContext.default().iteration(False):
            pass
    def seen(self, what, fn, timeout=30):
        def found():
            self.pump()
            return next((e for e in self.events if fn(e)), None)
        try:
            return wait(what, found, timeout)
        except AssertionError:
            raise AssertionError(f"{what}: not among {[e for e in self.events if e[1] != R.PROGRESS_BAR][-12:]}")
    def stop(self):
        for kind in self.KINDS:
            self.listener.deregister(kind)

def states(acc):
    s = acc.get_state_set()
    return {n for n in ("CHECKED", "CHECKABLE", "ENABLED", "SENSITIVE", "MODAL") if s.contains(getattr(S, n))}

def readers_hear_it():
    """What a screen reader reads: which filter and view are on, which buttons work, whose button
    it is, the table's structure, a download's value, and the news where the focus is not."""
    heard = Heard()
    try:
        # The active filter and view are checked, the others not.
        for name, on in (("All", True), ("Plugins", False), ("Cards", True), ("Table", False)):
            st = states(segment(a, name))
            assert ("CHECKED" in st) == on, f"{name}: {sorted(st)}"
        # Every visible text is there to read: the subtitle, the footer, the versions.
        texts = names(a)
        for part in ("What you have installed, and what's current on ", "The Installer v", "Available version:"):
            assert any(part in n for n in texts), f"nobody reads {part!r}"
        # Get-it buttons say whose they are; a product with nothing to get has its button disabled.
        # The Rafters, installed by the checks before, is brought into sight for that.
        showing_filter("Plugins")
        grey = in_sight(card("The Rafters"), R.PUSH_BUTTON, "Get The Rafters")
        assert "ENABLED" not in states(grey), sorted(states(grey))
        buttons = [(b.get_name(), states(b)) for b, _ in walk(a) if b.get_role() == R.PUSH_BUTTON and showing(b)]
        print("  buttons:", json.dumps([n for n, _ in buttons], ensure_ascii=False))
        assert not any(n in ("Install \u2192", "Update \u2192", "Get it \u2192") for n, _ in buttons), buttons
        greyed = [n for n, st in buttons if "ENABLED" not in st]
        print(f"  disabled: {greyed}")
        assert greyed and all(n.startswith("Get ") for n in greyed), f"only a current product's Get it is grey: {greyed}"
        assert all("ENABLED" in st for n, st in buttons if n.startswith(("Install ", "Update "))), buttons
        showing_filter("All")
        # The table: rows and columns, its header cells.
        showing_view("Table", R.TABLE)
        table = find(a, R.TABLE, "Products")
        rows, cols = Atspi.Table.get_n_rows(table), Atspi.Table.get_n_columns(table)
        print(f"  table: {rows} rows, {cols} columns")
        shown = [r for r in (table.get_child_at_index(i) for i in range(table.get_child_count()))
                 if r is not None and r.get_role() == R.FILLER and r.get_child_count() > 0]
        headers = [Atspi.Table.get_column_header(table, c) for c in range(max(cols, 0))]
        heads = [h.get_name() if h else None for h in headers]
        print(f"  header cells: {heads}")
        assert rows == len(shown) > 0, f"the table reports {rows} rows for the {len(shown)} shown"
        # A header cell is a header, or the button that sorts by its column ("Status, not sorted").
        assert cols == 5 and all(h and h.get_role() in (R.TABLE_COLUMN_HEADER, R.PUSH_BUTTON) for h in headers), heads
        status = next((c for c, h in enumerate(heads) if h and h.lower().startswith("status")), None)
        assert status is not None, f"no header cell named Status: {heads}"
        for r in range(rows):
            product = Atspi.Table.get_accessible_at(table, r, 0)
            cell = Atspi.Table.get_accessible_at(table, r, status)
            row = cell.get_parent()
            # The cell is its row's: the row (the product's group) holds both, named by the product.
            assert product.get_name() == row.get_name() == shown[r].get_name(), (r, product.get_name(), row.get_name())
            assert cell.get_role() == R.TABLE_CELL and cell.get_name(), (r, cell.get_role_name(), cell.get_name())
        print(f"  row 1: {Atspi.Table.get_accessible_at(table, 0, 0).get_name()!r}, "
              f"{heads[status]}: {Atspi.Table.get_accessible_at(table, 0, status).get_name()!r}")
        if headers[status].get_role() == R.TABLE_COLUMN_HEADER:
            assert Atspi.Table.get_column_at_index(table, status) == status, "a header's index is its column"
        showing_view("Cards", R.LIST)
        # "Check now": its button is disabled while the check runs, and the new status line is announced.
        heard.events.clear()
        act(find(a, R.PUSH_BUTTON, "Check now"))
        alert = heard.seen("the status line announced", lambda e: e[0] == "object:state-changed:showing"
                           and e[1] == R.ALERT and e[3] == 1 and "updates available" in (e[2] or ""))
        print(f"  announced: {alert[2]!r}")
        # A download: the bar has a value within its range, and each new value is sent; the end
        # is announced (after a success, by the status line of the refresh that follows).
        heard.events.clear()
        act(in_sight(card("Room Tones"), R.PUSH_BUTTON, "Install Room Tones"))
        bar = wait("the progress bar", lambda: next((p for p, _ in walk(card("Room Tones"))
                                                    if p.get_role() == R.PROGRESS_BAR and showing(p)), None))
        lo, hi, now = Atspi.Value.get_minimum_value(bar), Atspi.Value.get_maximum_value(bar), Atspi.Value.get_current_value(bar)
        print(f"  progress: {now} in {lo}..{hi}")
        assert lo == 0 and (hi, now) in ((0, 0), (100, now)) and 0 <= now <= 100, (lo, now, hi)
        heard.seen("a value change of the bar", lambda e: e[0] == "object:property-change:accessible-value"
                   and e[1] == R.PROGRESS_BAR)
        end = heard.seen("the end of the install announced", lambda e: e[0] == "object:state-changed:showing"
                         and e[1] == R.ALERT and e[3] == 1 and ((e[2] or "").startswith("Room Tones: ")
                                                                 or "updates available" in (e[2] or "")), 120)
        print(f"  announced: {end[2]!r}")
        showing_filter("Plugins")
        # The changelog is a modal dialog.
        act(in_sight(card("The Ninefold"), R.PUSH_BUTTON, "What changed in The Ninefold"))
        dialog = wait("the changelog", lambda: find(a, R.DIALOG, "What changed"))
        print(f"  changelog: {dialog.get_role_name()} {sorted(states(dialog))}")
        assert "MODAL" in states(dialog), f"the changelog is not modal: {sorted(states(dialog))}"
        act(find(a, R.PUSH_BUTTON, "Close"))
        showing_filter("All")
    finally:
        heard.stop()

failed = 0
checks = (own_update_row, check_now_refreshes, wrong_digest_in_the_table, wrong_digest_is_refused,
          table_after_table, changelog_opens_and_closes, keyboard_alone, two_installs_together,
          uninstall_then_install_by_keyboard, double_click_installs, check_now_during_a_download,
          earlier_release_then_skip, readers_hear_it, find_and_sort, closes_during_a_download)
if sys.argv[2:] == ["resume"]:
    checks = (resumes_after_a_restart,)
# GUI_CHECKS="name,name" runs only those (the window's state then differs from a full run).
elif only := os.environ.get("GUI_CHECKS"):
    checks = tuple(c for c in checks if c.__name__ in only.split(","))
def back_to_the_start():  # after a failed check: the cards of all products, as the next one expects
    for name in ("Cards", "All"):
        act(segment(a, name))
    wait("the cards", lambda: find(a, R.LIST, "Products"))

for check in checks:
    t = time.monotonic()
    try:
        check(); print(f"ok   {check.__name__} ({time.monotonic() - t:.2f}s)")
    except Exception as e:
        failed += 1; print(f"FAIL {check.__name__}: {e!r}")
        try:
            shot(f"{OUT}/fail-{check.__name__}.png")
            back_to_the_start()
        except Exception:
            pass
print(f"gui: {len(checks) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
