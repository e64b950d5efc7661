"""The test side of the tray host (tray_watcher.py): which items registered,
and reading and clicking an item the way a desktop's tray would."""

import collections
import os
import re
import sys

import dbus

from . import dbus_values
from .jsonlog import read_records
from .waiting import wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"
START_TIMEOUT_S = 15

Pixmap = collections.namedtuple("Pixmap", "width height data")  # data: ARGB32, network byte order
ToolTip = collections.namedtuple("ToolTip", "icon_name icon_pixmaps title text")


class TrayHost:
    """Starts the watcher in `session` and waits until it owns its name.
    `host=False`: a watcher that reports no tray host registered."""

    def __init__(self, session, host=True):
        self.log_path = session.path("logs", "tray.jsonl")
        argv = [sys.executable, os.path.join(HERE, "tray_watcher.py"), "--log", self.log_path]
        if not host:
            argv.append("--no-host")
        self.process = session.start_daemon("tray", argv)
        self._bus = session.bus()
        wait_until(self._owned_by_us, START_TIMEOUT_S, what=f"{WATCHER_NAME} to be owned by the watcher")

    def _owned_by_us(self):
        if not self.process.running:
            raise RuntimeError(f"the tray watcher ended with {self.process.exit_code()}")
        return dbus_values.name_owner_pid(self._bus, WATCHER_NAME) == self.process.pid

    def records(self):
        """The watcher's log: registrations and their ends, in order."""
        return read_records(self.log_path)

    def registered_items(self):
        """The watcher's RegisteredStatusNotifierItems: "bus-name/object/path" strings."""
        return dbus_values.plain(self._bus.call_blocking(
            WATCHER_NAME, WATCHER_PATH, dbus_values.PROPERTIES, "Get", "ss",
            (WATCHER_NAME, "RegisteredStatusNotifierItems")))

    def items(self):
        return [TrayItem.from_registration(self._bus, item) for item in self.registered_items()]

    def wait_for_item(self, predicate=None, timeout=10):
        """Waits for a registered item for which `predicate(item)` is true (any
        if None) and returns it as a TrayItem."""
        def found():
            return next((i for i in self.items() if predicate is None or predicate(i)), None)
        return wait_until(found, timeout, what="a tray item to register", ignore=(dbus.exceptions.DBusException,))


def strip_mnemonic(label):
    """"_Open" -> "Open", "Save __as" -> "Save _as": the text a user reads."""
    return re.sub(r"_(.)", r"\1", label)


class MenuEntry:
    """One entry of a dbusmenu layout."""

    def __init__(self, entry_id, properties, children):
        self.id = entry_id
        self.properties = properties
        self.children = children

    @property
    def label(self):
        """The label as shown, mnemonic underscores removed."""
        return strip_mnemonic(self.properties.get("label", ""))

    @property
    def enabled(self):
        return self.properties.get("enabled", True)

    @property
    def visible(self):
        return self.properties.get("visible", True)

    @property
    def type(self):
        return self.properties.get("type", "standard")

    @property
    def toggle_state(self):
        """1 checked, 0 unchecked, -1 undecided, None when not a toggle."""
        return self.properties.get("toggle-state") if "toggle-type" in self.properties else None

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def find(self, label):
        """The first entry (depth first) whose shown label is `label`, or None."""
        return next((e for e in self.walk() if e.label == label), None)

    def labels(self):
        """Shown labels of the visible direct children; separators as "-"."""
        return ["-" if c.type == "separator" else c.label for c in self.children if c.visible]

    def __repr__(self):
        return f"MenuEntry({self.id}, {self.label!r}, {len(self.children)} children)"


def _menu_entry(layout):
    entry_id, properties, children = layout
    return MenuEntry(entry_id, properties, [_menu_entry(child) for child in children])


class TrayItem:
    """A StatusNotifierItem on the bus, read and clicked with blocking calls."""

    def __init__(self, bus, bus_name, object_path):
        self._bus = bus
        self.bus_name = bus_name
        self.object_path = object_path

    @classmethod
    def from_registration(cls, bus, item):
        bus_name, _, path = item.partition("/")
        return cls(bus, bus_name, "/" + path)

    def __repr__(self):
        return f"TrayItem({self.bus_name}{self.object_path})"

    def owner_pid(self):
        return dbus_values.name_owner_pid(self._bus, self.bus_name)

    def properties(self):
        return dbus_values.plain(self._bus.call_blocking(
            self.bus_name, self.object_path, dbus_values.PROPERTIES, "GetAll", "s", (ITEM_IFACE,)))

    def property(self, name):
        return dbus_values.plain(self._bus.call_blocking(
            self.bus_name, self.object_path, dbus_values.PROPERTIES, "Get", "ss", (ITEM_IFACE, name)))

    def title(self):
        return self.property("Title")

    def status(self):
        return self.property("Status")

    def tooltip(self):
        icon_name, pixmaps, title, text = self.property("ToolTip")
        return ToolTip(icon_name, [Pixmap(*p) for p in pixmaps], title, text)

    def icon_pixmap(self):
        return [Pixmap(*p) for p in self.property("IconPixmap")]

    def menu_path(self):
        return self.property("Menu")

    def menu(self):
        """The whole menu as a tree of MenuEntry; the root has id 0."""
        path = self.menu_path()
        try:  # lets a lazily built menu fill itself, as a tray does before it shows one
            self._bus.call_blocking(self.bus_name, path, MENU_IFACE, "AboutToShow", "i", (0,))
        except dbus.exceptions.DBusException:
            pass
        _revision, layout = dbus_values.plain(self._bus.call_blocking(
            self.bus_name, path, MENU_IFACE, "GetLayout", "iias", (0, -1, dbus.Array([], signature="s"))))
        return _menu_entry(layout)

    def click(self, entry, timestamp=0):
        """Clicks a menu entry, given as a MenuEntry, its id or its shown label."""
        if isinstance(entry, str):
            found = self.menu().find(entry)
            if found is None:
                raise AssertionError(f"no menu entry labelled {entry!r} in {self}")
            entry = found
        entry_id = entry.id if isinstance(entry, MenuEntry) else int(entry)
        self._bus.call_blocking(self.bus_name, self.menu_path(), MENU_IFACE, "Event", "isvu",
                                (entry_id, "clicked", dbus.Int32(0, variant_level=1), timestamp))

    def activate(self, x=0, y=0):
        """A left click on the icon."""
        self._call("Activate", "ii", (x, y))

    def secondary_activate(self, x=0, y=0):
        """A middle click on the icon."""
        self._call("SecondaryActivate", "ii", (x, y))

    def context_menu(self, x=0, y=0):
        self._call("ContextMenu", "ii", (x, y))

    def scroll(self, delta, orientation="vertical"):
        self._call("Scroll", "is", (delta, orientation))

    def _call(self, method, signature, args):
        self._bus.call_blocking(self.bus_name, self.object_path, ITEM_IFACE, method, signature, args)
