"""Reaching the running program as a person (and a screen reader) does: its AT-SPI tree, real
pointer and key input, screenshots. Used by the scripts of tests/Gui. Needs Debian's python3 with
python3-gi and gir1.2-atspi-2.0 (another python on the PATH may lack gi)."""
import os, subprocess, time, warnings
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib
warnings.simplefilter("ignore", DeprecationWarning)  # get_action_name: no successor in 2.46
R, S = Atspi.Role, Atspi.StateType
APP_NAME, TITLE = "The Installer", "The Installer \u2014 Quenmark"

def wait(what, fn, timeout=10.0):
    end = time.monotonic() + timeout
    def attempt():  # an element may go while it is read (a refresh rebuilds the cards): look again
        try:
            return fn()
        except GLib.Error:
            return None
    while not (r := attempt()):
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)
    return r

def walk(a, depth=0, hidden=False):
    """The tree below `a`; without `hidden`, hidden subtrees are skipped (they hold nothing a person
    could see, and every step is a D-Bus round trip)."""
    yield a, depth
    if not hidden and depth > 0 and not showing(a):
        return
    for i in range(a.get_child_count()):
        if c := a.get_child_at_index(i):
            yield from walk(c, depth + 1, hidden)

def app():
    d = Atspi.get_desktop(0)
    return next((c for i in range(d.get_child_count())
                 if (c := d.get_child_at_index(i)) and c.get_name() == APP_NAME), None)

def showing(a): return a.get_state_set().contains(S.SHOWING)
def find(root, role, name):  # only what a person could see
    return next((a for a, _ in walk(root) if a.get_role() == role and a.get_name() == name and showing(a)), None)
def segment(root, name):
    """A filter or view segment: one of a group, checked while it is the active one."""
    return find(root, R.RADIO_BUTTON, name)
def find_named(root, name):
    return next((a for a, _ in walk(root) if a.get_name() == name and showing(a)), None)
def find_card(root, name):
    """A product's card, once it is on screen: the group named by the product, with its content."""
    return wait(f"the card of {name}", lambda: next((c for c, _ in walk(root) if c.get_name() == name and showing(c)
                                                      and c.get_role() == R.FILLER and c.get_child_count() > 0), None))
def chip(card_):  # the status chip: a filler named by the status, the only childless one in a card
    return next((c.get_name() for c, _ in walk(card_) if c.get_role() == R.FILLER and c.get_child_count() == 0
                 and showing(c)), None)
def note_new(texts, text):
    """Keeps a progress text seen, unless it is the one seen last (the tree is read many times a step)."""
    if text and (not texts or texts[-1] != text):
        texts.append(text)
def names(root, role=None):
    return [a.get_name() for a, _ in walk(root) if showing(a) and (role is None or a.get_role() == role)]
def focused(root):  # the deepest: focus scopes report FOCUSED too. A card scrolls into view after its
    # button has the focus, so hidden subtrees are searched as well.
    return ([a for a, _ in walk(root, hidden=True) if a.get_state_set().contains(S.FOCUSED)] or [None])[-1]
def act(acc, action="Press"):
    n = Atspi.Action.get_n_actions(acc)
    found = [Atspi.Action.get_action_name(acc, i) for i in range(n)]
    assert action in found, f"{acc.get_name()!r} offers {found}, not {action}"
    assert Atspi.Action.do_action(acc, found.index(action))
def click(acc):  # real pointer input (XTest) at the element's centre
    e = Atspi.Component.get_extents(acc, Atspi.CoordType.SCREEN)
    Atspi.generate_mouse_event(e.x + e.width // 2, e.y + e.height // 2, "b1c")
def xdo(*args): return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout
def window_id(): return xdo("search", "--onlyvisible", "--name", "^" + TITLE + "$").split()[0]
def focus_window(): xdo("windowfocus", "--sync", window_id())  # no window manager: keys reach nothing without it
def key(name): xdo("key", name)
def close_window():
    """The request a window manager sends when a person closes the window (WM_DELETE_WINDOW); no
    window manager runs under the test, and xdotool of Debian 12 cannot send it."""
    from Xlib import X, display, protocol
    d = display.Display()
    w = d.create_resource_object("window", int(window_id()))
    protocols, delete = d.intern_atom("WM_PROTOCOLS"), d.intern_atom("WM_DELETE_WINDOW")
    w.send_event(protocol.event.ClientMessage(window=w, client_type=protocols,
                                              data=(32, [delete, X.CurrentTime, 0, 0, 0])))
    d.sync()  # a round trip: the server has handled the request before the connection goes
    d.close()
def shot(path):  # the window only; the overlay and pop-ups are drawn inside it
    subprocess.run(["import", "-window", window_id(), path], check=True)

def launcher_alive():
    """run.sh (or the program) that the harness started; it may still be building the program."""
    try:
        os.kill(int(os.environ["QUENMARK_GUI_LAUNCHER_PID"]), 0)
        return True
    except (KeyError, ValueError, ProcessLookupError):
        return False

def start():
    """The program's frame, once its first refresh has filled the status line. The first run builds
    the program and makes the demo's Wine prefix first, so this waits as long as the launcher lives."""
    t0 = time.monotonic()
    def registered():
        if (x := app()) and find(x, R.FRAME, TITLE):
            return x
        if not launcher_alive():
            raise AssertionError("the program ended before its window appeared (see app.log)")
    a = wait("the program in the AT-SPI tree", registered, 3600)
    print(f"program registered after {time.monotonic() - t0:.2f}s")
    wait("the first refresh", lambda: any("check" in n and "Checking" not in n for n in names(a, R.LABEL)), 20)
    return a
