"""Helpers of the end-to-end tests of the start flow and the main window
(e2e_start_*.py): the client's two windows found by their owner and their
look, the window-state file, the stand-in's reports, pixels read straight from
the X server, and the start page read the way a screen reader reads it.

The start page has no test switch. Its texts are read through the desktop's
accessibility tree (AT-SPI), which WebKitGTK fills from the page's DOM: the
session starts the accessibility bus (at-spi-bus-launcher) and the client is
started without NO_AT_BRIDGE. Every element of the page with an id shows up
with that id among its attributes, so a test asks for "voet" or "afsluiten"
and gets its text, its role and its place on the screen.

Run as a script (`e2e_start_helpers.py --a11y-serve`) it answers each pid
it reads on stdin with one JSON line: that program's windows as the
accessibility tree holds them. PageReader keeps one such reader running on
the session's bus.
"""

import ctypes
import json
import os
import select
import signal
import subprocess
import sys
import unittest

import Xlib.error
from Xlib import X

HERE = os.path.dirname(os.path.abspath(__file__))
if HERE not in sys.path:
    sys.path.insert(0, HERE)

import crewdesk_e2e  # noqa: E402
from harness import dbus_values, wait_until  # noqa: E402

PRODUCT = "Pelmora Crewdesk"
APP_ID = "com.pelmora.crewdesk"
STATE_FILE = "vensterstand.json"
START_SIZE = (460, 520)
BUILT_IN_SIZE = (1400, 900)   # the page's area; the window has the menu bar above it
MENU_BAR_MAX = 60             # the menu bar is a row of text, well below this
TITLE_SUFFIX = " \u2014 " + PRODUCT           # "Werkplek — Pelmora Crewdesk"
HOME_TITLE = "Werkplek" + TITLE_SUFFIX          # the stand-in's start page
START_TIMEOUT_S = 90   # process start to a window on a busy two-core machine
STEP_TIMEOUT_S = 30    # one hand-over, one close, one forwarded start
A11Y_BUS = "org.a11y.Bus"

X_ERRORS = (Xlib.error.BadWindow, Xlib.error.BadDrawable, Xlib.error.BadMatch, Xlib.error.BadValue)


# --- the client and its windows ------------------------------------------------

def start(session, name="crewdesk", extra_env=None, screen_reader=False):
    """Starts the client as a user does. `screen_reader`: with the
    accessibility bridge on (the session must run a PageReader)."""
    env = dict(extra_env or {})
    if screen_reader:
        env.setdefault("NO_AT_BRIDGE", None)
    return crewdesk_e2e.start_client(session, extra_env=env, name=name)


def _owned_windows(session, program, title, visible):
    found = []
    for window in session.x.windows(title, visible=visible):
        try:
            if window.pid() == program.pid:
                found.append(window)
        except X_ERRORS:
            continue
    return found


def start_window(session, program, timeout=START_TIMEOUT_S):
    """The client's start window once it is on screen: titled with the product
    name alone, 460 x 520."""
    def shown():
        program.assert_running()
        for window in _owned_windows(session, program, f"^{PRODUCT}$", visible=True):
            try:
                if tuple(window.geometry()[2:]) == START_SIZE:
                    return window
            except X_ERRORS:
                continue
        return None
    return wait_until(shown, timeout, what="the start window on screen")


def main_window(session, program, title=HOME_TITLE, timeout=START_TIMEOUT_S):
    """The client's main window once it is on screen with a page whose window
    title is `title` (a full match)."""
    def shown():
        program.assert_running()
        for window in _owned_windows(session, program, None, visible=True):
            try:
                if window.title() == title:
                    return window
            except X_ERRORS:
                continue
        return None
    return wait_until(shown, timeout, what=f"the main window on screen titled {title!r}")


def window_of_size(session, program, size, timeout=STEP_TIMEOUT_S):
    """A window of the client on screen whose client area is `size`."""
    def shown():
        program.assert_running()
        for window in _owned_windows(session, program, None, visible=True):
            try:
                if tuple(window.geometry()[2:]) == tuple(size):
                    return window
            except X_ERRORS:
                continue
        return None
    return wait_until(shown, timeout, what=f"a window of {size[0]} x {size[1]} on screen")


def built_in_main_window(session, program, timeout=STEP_TIMEOUT_S):
    """The client's main window on screen at its built-in size: a page of
    1400 x 900 under the menu bar, so a window as wide and a bar taller."""
    width, height = BUILT_IN_SIZE

    def shown():
        program.assert_running()
        for window in _owned_windows(session, program, None, visible=True):
            try:
                g = window.geometry()
            except X_ERRORS:
                continue
            if g.width == width and 0 < g.height - height < MENU_BAR_MAX:
                return window
        return None
    return wait_until(shown, timeout, what="the main window at its built-in size on screen")


def visible_windows(session, program):
    """Titles of the client's windows that are on screen now."""
    titles = []
    for window in _owned_windows(session, program, None, visible=True):
        try:
            titles.append(window.title())
        except X_ERRORS:
            continue
    return titles


def gone(window):
    """True once the X window no longer exists (closed, not just hidden)."""
    return not window.exists()


def hidden(window):
    """True while the window exists but is withdrawn from the screen: unmapped
    and not merely minimised."""
    try:
        return window.map_state() == "unmapped" and window.wm_state() in (None, "withdrawn")
    except X_ERRORS:
        return False


def handled_so_far(session, program, window):
    """Returns once the client has handled everything its windows were told
    before now: Help › About chosen from the keyboard, and its notification
    seen. The client takes its window events in order, so a configure event
    that came before the key presses has been handled as well."""
    import e2e_menu_helpers as menu
    sent = len(menu.notifications_from(session, program))
    menu.about(window)
    menu.wait_for_notifications(session, program, sent + 1)


def second_start(session, name="second-start", extra_env=None):
    """Starts the client once more and returns its exit code: the start must be
    handed to the running instance and end at once."""
    second = start(session, name=name, extra_env=extra_env)
    return second.wait(timeout=STEP_TIMEOUT_S)


class WorkspaceDown(unittest.TestCase):
    """Tests that start with the workspace stand-in stopped (the sandbox runs it
    without --no-standin for other tests); a test may start it itself."""

    def setUp(self):
        if standin_running():
            crewdesk_e2e.standin("stop")

    def tearDown(self):
        if standin_running():
            crewdesk_e2e.standin("stop")


def standin_running():
    return subprocess.run([os.environ["STANDIN_CTL"], "status"], capture_output=True, check=False).returncode == 0


# --- the window-state file -----------------------------------------------------------

def state_folder(session):
    return os.path.join(session.config_home, APP_ID)


def state_path(session):
    return os.path.join(state_folder(session), STATE_FILE)


def read_state_text(session):
    """The window-state file's text, or None while there is none."""
    try:
        with open(state_path(session), encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return None


def written_state(x, y, width, height, maximised):
    """The file exactly as the client writes it."""
    return (f'{{\n  "x": {x},\n  "y": {y},\n  "breedte": {width},\n  "hoogte": {height},\n'
            f'  "gemaximaliseerd": {"true" if maximised else "false"}\n}}')


def write_state_bytes(session, data):
    os.makedirs(state_folder(session), exist_ok=True)
    with open(state_path(session), "wb") as f:
        f.write(data)


# --- the stand-in's reports --------------------------------------------------------

def reports(kind):
    """What the pages reported to /api/meld under `kind`, in order (the data of each)."""
    return [r["meld"]["data"] for r in crewdesk_e2e.requests()
            if "meld" in r and r["meld"].get("soort") == kind]


def wait_for_report(kind, timeout=STEP_TIMEOUT_S):
    return wait_until(lambda: reports(kind), timeout, what=f"a report {kind!r} in the request log")[-1]


def log_mark():
    """A position in the stand-in's request log, for `page_size(since=...)`."""
    return len(crewdesk_e2e.requests())


def page_size(since=0):
    """The page's area (width, height) in CSS pixels as the stand-in's pages
    last saw it, from the reports made after `since`; None before any."""
    seen = [r["meld"]["data"] for r in crewdesk_e2e.requests()[since:]
            if "meld" in r and r["meld"].get("soort") == "maat"]
    if not seen:
        return None
    latest = max(seen, key=lambda d: d["t"])
    return (latest["breedte"], latest["hoogte"])


def wait_for_page_size(size, since=0, timeout=STEP_TIMEOUT_S):
    """Waits until the page's area is `size` (at page zoom 1: the web view's
    area in logical pixels)."""
    wait_until(lambda: page_size(since) == tuple(size), timeout,
               what=f"a page of {size[0]} x {size[1]} (last seen: {page_size(since)})")


# --- pixels --------------------------------------------------------------------------

def pixels(session, rect):
    """The screen's pixels inside `rect` (x, y, width, height), as the X server
    holds them (4 bytes a pixel). What is on screen, whoever drew it."""
    x, y, width, height = rect
    return session.x.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data


def colour_count(data):
    """How many different pixel values `data` holds (1: a flat area)."""
    return len({data[i:i + 3] for i in range(0, len(data), 4)})


def _changed(before, after, tolerance):
    return [i // 4 for i in range(0, min(len(before), len(after)), 4)
            if max(abs(before[i] - after[i]), abs(before[i + 1] - after[i + 1]),
                   abs(before[i + 2] - after[i + 2])) > tolerance]


def changed_pixels(before, after, tolerance=16):
    """How many pixels differ by more than `tolerance` in a colour channel.
    The engine's software renderer may shift a shade by a step or two
    between two paints of the same thing; a changed glyph differs by far more."""
    return len(_changed(before, after, tolerance))


def changed_area(before, after, width, tolerance=16):
    """(x, y, width, height) around the changed pixels of two readings of an
    area `width` pixels wide, or None: where to look when a test fails."""
    changed = _changed(before, after, tolerance)
    if not changed:
        return None
    xs, ys = [i % width for i in changed], [i // width for i in changed]
    return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def save_png(data, rect, path):
    """Writes pixels read by `pixels` as a PNG (for the logs of a failed run)."""
    _, _, width, height = rect
    subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "bgra:-", f"png:{path}"],
                   input=data, check=True, timeout=30)
    return path


# --- the start page through the accessibility tree -----------------------------------

class PageReader:
    """The session's accessibility bus, and reading a program's pages through it.
    Start it before the program; start the program with screen_reader=True.

    One reader process stays connected to the accessibility bus and clears
    AT-SPI's cache before each read, so that a read is fresh and costs a walk
    of the tree and nothing else: a countdown that changes every second is
    read without missing a step."""

    def __init__(self, session):
        self._session = session
        self._child = None
        self.process = session.start_daemon("a11y-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        bus = session.bus()

        def owned():
            if not self.process.running:
                raise RuntimeError(f"at-spi-bus-launcher ended with {self.process.exit_code()}")
            return dbus_values.name_owner_pid(bus, A11Y_BUS) == self.process.pid
        wait_until(owned, STEP_TIMEOUT_S, what=f"{A11Y_BUS} to be owned by at-spi-bus-launcher")

    def _reader(self):
        if self._child is None or self._child.poll() is not None:
            env = dict(self._session.env)
            env.pop("NO_AT_BRIDGE", None)
            with open(self._session.path("logs", "a11y-reader.log"), "ab") as log:
                self._child = subprocess.Popen(
                    [sys.executable, os.path.abspath(__file__), "--a11y-serve"], env=env,
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log, preexec_fn=_die_with_test)
        return self._child

    def close(self):
        if self._child is not None:
            self._child.kill()
            self._child.wait()
            self._child.stdin.close()
            self._child.stdout.close()
            self._child = None

    def windows(self, program):
        """The program's windows as the accessibility tree shows them:
        [{"title", "showing", "extents", "elements": {id: {"role", "name", "text", "extents", "items"}}}]."""
        child = self._reader()
        child.stdin.write(f"{program.pid}\n".encode())
        child.stdin.flush()
        ready, _, _ = select.select([child.stdout], [], [], STEP_TIMEOUT_S)
        line = child.stdout.readline() if ready else b""
        if not line:
            self.close()
            raise RuntimeError("the accessibility reader gave no answer")
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError(f"reading the accessibility tree failed: {answer['error']}")
        return answer["windows"]

    def start_page(self, program):
        """The elements (by id) of the start window's page while it is on
        screen, or None."""
        for window in self.windows(program):
            if window["showing"] and window["title"] == PRODUCT and window["extents"][2:] == list(START_SIZE):
                if window["elements"]:
                    return window["elements"]
        return None

    def wait_for_start_page(self, program, condition, timeout=START_TIMEOUT_S, what="the start page"):
        """Waits until `condition(elements)` holds for the start page and returns the elements."""
        def holds():
            program.assert_running()
            elements = self.start_page(program)
            return elements if elements is not None and condition(elements) else None
        return wait_until(holds, timeout, interval=0.05, what=what, ignore=(RuntimeError,))


def _die_with_test():
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def text_of(elements, element_id):
    """What an element says: its text, else its accessible name; None if it is absent."""
    element = elements.get(element_id)
    if element is None:
        return None
    return element["text"] if element["text"] is not None else element["name"]


def _serve_accessibility_tree():
    """Answers one line per pid read from stdin: the windows of that program."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    Atspi.init()
    desktop = Atspi.get_desktop(0)

    def extents(node):
        e = node.get_extents(Atspi.CoordType.SCREEN)
        return [e.x, e.y, e.width, e.height]

    def text(node):
        if node.get_text_iface() is None:
            return None
        return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))

    def collect(node, into, depth=0):
        if node is None or depth > 60:
            return
        attributes = node.get_attributes() or {}
        children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
        if attributes.get("id"):
            into[attributes["id"]] = {"role": node.get_role_name(), "name": node.get_name(), "text": text(node),
                                      "extents": extents(node),
                                      "items": [c.get_name() for c in children if c is not None]}
        for child in children:
            collect(child, into, depth + 1)

    def windows_of(pid):
        windows = []
        for i in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(i)
            if application is None or application.get_process_id() != pid:
                continue
            # Every question goes to the program itself: nothing read earlier is kept.
            application.clear_cache()
            for j in range(application.get_child_count()):
                frame = application.get_child_at_index(j)
                if frame is None:
                    continue
                elements = {}
                collect(frame, elements)
                windows.append({"title": frame.get_name(),
                                "showing": frame.get_state_set().contains(Atspi.StateType.SHOWING),
                                "extents": extents(frame), "elements": elements})
        return windows

    for line in sys.stdin:
        try:
            answer = {"windows": windows_of(int(line))}
        except Exception as e:  # noqa: BLE001 - a window that went away while being read
            answer = {"error": f"{type(e).__name__}: {e}"}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


if __name__ == "__main__" and sys.argv[1:2] == ["--a11y-serve"]:
    import warnings
    warnings.simplefilter("ignore", DeprecationWarning)
    _serve_accessibility_tree()
