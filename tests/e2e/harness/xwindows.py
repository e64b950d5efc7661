"""Finding and handling top-level windows on the session's X server.

Reading goes through python-xlib (titles are read as UTF-8 from _NET_WM_NAME,
so any title matches a Python regular expression). Acting goes the way a user
would: keys through XTEST (xdotool), a close request as a WM_DELETE_WINDOW
client message (`xdotool windowclose` would destroy the window instead), state
changes as EWMH requests to the window manager.
"""

import collections
import re
import subprocess

import Xlib.display
import Xlib.error
import Xlib.protocol.event
from Xlib import X, Xatom

from .waiting import wait_until

Rect = collections.namedtuple("Rect", "x y width height")
XDOTOOL_TIMEOUT_S = 10

# _NET_WM_STATE actions
_REMOVE, _ADD, _TOGGLE = 0, 1, 2
_SOURCE_USER = 2  # a request on behalf of the user (pager): window managers honour it
_WM_STATES = {0: "withdrawn", 1: "normal", 3: "iconic"}
_MAP_STATES = {X.IsUnmapped: "unmapped", X.IsUnviewable: "unviewable", X.IsViewable: "viewable"}
_XERRORS = (Xlib.error.BadWindow, Xlib.error.BadDrawable, Xlib.error.BadMatch)


class XWindows:
    """A connection to the X server at `display_name`; `env` is the environment
    for the X tools it runs (xdotool)."""

    def __init__(self, display_name, env):
        self.display_name = display_name
        self._env = env
        self.display = Xlib.display.Display(display_name)
        self.root = self.display.screen().root

    def close(self):
        self.display.close()

    def atom(self, name):
        return self.display.intern_atom(name)

    def atom_name(self, atom):
        return self.display.get_atom_name(atom)

    def xdotool(self, *args, timeout=XDOTOOL_TIMEOUT_S):
        """Runs xdotool on this display; returns its stdout. Raises on failure."""
        done = subprocess.run(["xdotool", *map(str, args)], env=self._env, capture_output=True,
                              timeout=timeout, check=False)
        if done.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(map(str, args))} failed ({done.returncode}): "
                               f"{done.stderr.decode(errors='replace').strip()}")
        return done.stdout.decode()

    # --- finding ---------------------------------------------------------

    def _all_windows(self):
        pending = [self.root]
        while pending:
            window = pending.pop(0)
            try:
                children = window.query_tree().children
            except _XERRORS:
                continue
            for child in children:
                yield child
                pending.append(child)

    def windows(self, title=None, visible=False):
        """Windows whose title matches the regular expression `title` (searched,
        as xdotool does; None: any titled window), in stacking-tree order.
        `visible`: only those that are viewable (mapped, with mapped ancestors)."""
        pattern = re.compile(title) if title is not None else None
        found = []
        for raw in self._all_windows():
            window = XWindow(self, raw)
            try:
                name = window.title()
                if name is None or (pattern is not None and not pattern.search(name)):
                    continue
                if visible and not window.is_viewable():
                    continue
            except _XERRORS:
                continue  # went away while we looked
            found.append(window)
        return found

    def find_window(self, title, timeout=10, visible=True, while_running=None):
        """Waits until one window matches and returns it (the first in tree
        order if several do). `while_running`: a Program; stop waiting (and
        fail with its exit code and stderr) if it ends first."""
        def found():
            if while_running is not None:
                while_running.assert_running()
            return self.windows(title, visible)
        windows = wait_until(found, timeout, what=f"a {'visible ' if visible else ''}window titled /{title}/")
        return windows[0]

    def wait_no_window(self, title, timeout=10, visible=True):
        """Waits until no (visible) window matches `title`."""
        wait_until(lambda: not self.windows(title, visible), timeout,
                   what=f"no {'visible ' if visible else ''}window titled /{title}/")

    def window(self, window_id):
        return XWindow(self, self.display.create_resource_object("window", window_id))

    def active_window(self):
        """The window the window manager reports as active, or None."""
        prop = self.root.get_full_property(self.atom("_NET_ACTIVE_WINDOW"), Xatom.WINDOW)
        if prop is None or not prop.value or not prop.value[0]:
            return None
        return self.window(prop.value[0])

    def window_manager_name(self):
        """The name the running EWMH window manager gives itself, or None."""
        prop = self.root.get_full_property(self.atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW)
        if prop is None or not prop.value:
            return None
        try:
            return self.window(prop.value[0]).title()
        except _XERRORS:
            return None

    def screen_size(self):
        geometry = self.root.get_geometry()
        return geometry.width, geometry.height


class XWindow:
    """One X window. Reading never changes anything; every action is what a
    user or the window manager could do."""

    def __init__(self, xwindows, raw):
        self._x = xwindows
        self.raw = raw
        self.id = raw.id

    def __repr__(self):
        return f"XWindow(0x{self.id:x})"

    def __eq__(self, other):
        return isinstance(other, XWindow) and other.id == self.id

    def __hash__(self):
        return self.id

    def _property(self, name, kind=X.AnyPropertyType):
        return self.raw.get_full_property(self._x.atom(name), kind)

    # --- reading ---------------------------------------------------------

    def exists(self):
        try:
            self.raw.get_attributes()
            return True
        except _XERRORS:
            return False

    def title(self):
        """_NET_WM_NAME (UTF-8) or else WM_NAME; None if the window has neither."""
        prop = self._property("_NET_WM_NAME", self._x.atom("UTF8_STRING"))
        if prop is not None:
            return bytes(prop.value).decode("utf-8", errors="replace")
        prop = self._property("WM_NAME")
        if prop is None:
            return None
        value = prop.value
        return value if isinstance(value, str) else bytes(value).decode("latin-1")

    def wm_class(self):
        """(instance, class) from WM_CLASS, or None."""
        return self.raw.get_wm_class()

    def pid(self):
        """_NET_WM_PID, or None."""
        prop = self._property("_NET_WM_PID", Xatom.CARDINAL)
        return int(prop.value[0]) if prop is not None and prop.value else None

    def map_state(self):
        """"viewable", "unviewable" (mapped, an ancestor is not) or "unmapped"."""
        return _MAP_STATES[self.raw.get_attributes().map_state]

    def is_viewable(self):
        return self.map_state() == "viewable"

    def wm_state(self):
        """The ICCCM state the window manager set: "normal", "iconic",
        "withdrawn", or None (no window manager, or not managed)."""
        prop = self._property("WM_STATE")
        return _WM_STATES.get(int(prop.value[0]), "unknown") if prop is not None and prop.value else None

    def net_wm_state(self):
        """The set of _NET_WM_STATE atom names, e.g. {"_NET_WM_STATE_FULLSCREEN"}."""
        prop = self._property("_NET_WM_STATE", Xatom.ATOM)
        return {self._x.atom_name(a) for a in prop.value} if prop is not None else set()

    def icons(self):
        """The images of _NET_WM_ICON, largest first, as (width, height,
        pixels), the pixels ARGB integers in rows from the top."""
        prop = self._property("_NET_WM_ICON", Xatom.CARDINAL)
        values = [int(v) for v in prop.value] if prop is not None else []
        images, i = [], 0
        while i + 2 <= len(values) and values[i] > 0 and values[i + 1] > 0:
            width, height = values[i], values[i + 1]
            images.append((width, height, values[i + 2:i + 2 + width * height]))
            i += 2 + width * height
        return sorted(images, key=lambda image: -image[0] * image[1])

    def is_fullscreen(self):
        return "_NET_WM_STATE_FULLSCREEN" in self.net_wm_state()

    def is_maximized(self):
        return {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= self.net_wm_state()

    def is_hidden(self):
        """Minimised (iconified), as the window manager reports it."""
        return "_NET_WM_STATE_HIDDEN" in self.net_wm_state()

    def geometry(self):
        """The client area (what the program draws, without decorations) in
        screen coordinates."""
        size = self.raw.get_geometry()
        origin = self._x.root.translate_coords(self.raw, 0, 0)
        return Rect(origin.x, origin.y, size.width, size.height)

    def frame_geometry(self):
        """The outer rectangle including the window manager's frame, in screen
        coordinates; the client area when there is no frame."""
        top = self.raw
        while True:
            parent = top.query_tree().parent
            if parent is None or parent.id == self._x.root.id:
                break
            top = parent
        size = top.get_geometry()
        border = 2 * size.border_width
        return Rect(size.x, size.y, size.width + border, size.height + border)

    def frame_extents(self):
        """_NET_FRAME_EXTENTS as (left, right, top, bottom), or None."""
        prop = self._property("_NET_FRAME_EXTENTS", Xatom.CARDINAL)
        return tuple(int(v) for v in prop.value) if prop is not None and len(prop.value) == 4 else None

    def allowed_actions(self):
        """The short names of _NET_WM_ALLOWED_ACTIONS the window manager grants
        the window, e.g. {"move", "minimize", "close"}."""
        prop = self._property("_NET_WM_ALLOWED_ACTIONS", Xatom.ATOM)
        prefix = "_NET_WM_ACTION_"
        return {self._x.atom_name(a)[len(prefix):].lower() for a in prop.value} if prop is not None else set()

    def motif_hints(self):
        """_MOTIF_WM_HINTS the program set, as a dict of flags, functions,
        decorations (numbers), or None when the window has none."""
        prop = self._property("_MOTIF_WM_HINTS")
        if prop is None or len(prop.value) < 3:
            return None
        return {"flags": int(prop.value[0]), "functions": int(prop.value[1]), "decorations": int(prop.value[2])}

    def protocols(self):
        """Names of the WM_PROTOCOLS the window takes part in."""
        atoms = self.raw.get_wm_protocols() or []
        return {self._x.atom_name(a) for a in atoms}

    # --- acting ----------------------------------------------------------

    def request_close(self):
        """Asks the program to close the window, as a window manager's close
        button does: a WM_DELETE_WINDOW client message (GTK: delete-event)."""
        if "WM_DELETE_WINDOW" not in self.protocols():
            raise AssertionError(f"{self} does not take WM_DELETE_WINDOW")
        event = Xlib.protocol.event.ClientMessage(
            window=self.raw, client_type=self._x.atom("WM_PROTOCOLS"),
            data=(32, [self._x.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        self.raw.send_event(event, event_mask=X.NoEventMask)
        self._x.display.sync()

    def _ewmh_request(self, message, values):
        event = Xlib.protocol.event.ClientMessage(
            window=self.raw, client_type=self._x.atom(message), data=(32, (list(values) + [0] * 5)[:5]))
        self._x.root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self._x.display.sync()

    def change_state(self, add=(), remove=()):
        """Asks the window manager to add/remove _NET_WM_STATE flags, given as
        short names: "fullscreen", "maximized_vert", "maximized_horz", "above",
        "hidden"... Needs a window manager."""
        for action, names in ((_ADD, add), (_REMOVE, remove)):
            atoms = [self._x.atom("_NET_WM_STATE_" + n.upper()) for n in names]
            for i in range(0, len(atoms), 2):
                pair = atoms[i:i + 2] + [0]
                self._ewmh_request("_NET_WM_STATE", [action, pair[0], pair[1], _SOURCE_USER])

    def maximize(self):
        self.change_state(add=("maximized_vert", "maximized_horz"))

    def unmaximize(self):
        self.change_state(remove=("maximized_vert", "maximized_horz"))

    def iconify(self):
        """Minimises the window (ICCCM WM_CHANGE_STATE to Iconic)."""
        self._ewmh_request("WM_CHANGE_STATE", [3])

    def activate(self):
        """Asks the window manager to raise and focus the window."""
        self._ewmh_request("_NET_ACTIVE_WINDOW", [_SOURCE_USER, X.CurrentTime, 0])

    def focus(self):
        """Gives the window the keyboard focus and waits until it has it."""
        self._x.xdotool("windowfocus", "--sync", self.id)

    def press(self, *keys, delay_ms=30):
        """Focuses the window and presses keys through XTEST, as a keyboard
        would: press("ctrl+q"), press("Tab", "Return"). Events sent to a window
        directly (xdotool key --window) are ignored by GTK."""
        self.focus()
        self._x.xdotool("key", "--delay", delay_ms, *keys)

    def type_text(self, text, delay_ms=30):
        """Focuses the window and types `text` through XTEST."""
        self.focus()
        self._x.xdotool("type", "--delay", delay_ms, "--", text)

    def move(self, x, y):
        """Moves the window (xdotool windowmove; with a window manager, the
        client area ends up where the window manager puts it)."""
        self._x.xdotool("windowmove", self.id, x, y)

    def resize(self, width, height):
        """Resizes the client area."""
        self._x.xdotool("windowsize", self.id, width, height)
