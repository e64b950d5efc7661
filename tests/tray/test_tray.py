#!/usr/bin/python3
"""The tray icon of the Linux backend against the harness's tray host, on a
private session bus: registration (also with a watcher that comes later or
goes away), the item's properties, its menu over dbusmenu, clicks on the icon
and on menu entries, and changes made to the menu from another thread.

    test_tray.py TRAY_PROEF [unittest arguments]

TRAY_PROEF is the small program built from tray_proef.cpp. Run with
/usr/bin/python3 (Debian's dbus and gi modules).
"""

import fcntl
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import dbus  # noqa: E402
from dbus.mainloop.glib import DBusGMainLoop  # noqa: E402
from gi.repository import GLib  # noqa: E402

from harness import Session, TrayHost, TrayItem, WaitTimeout, wait_until  # noqa: E402
from harness.tray import ITEM_IFACE, MENU_IFACE, WATCHER_NAME, WATCHER_PATH  # noqa: E402

PROEF = None  # the program under test, from the command line
START_TIMEOUT_S = 30  # two shared cores
LINE_TIMEOUT_S = 15
ITEM_PATH = "/StatusNotifierItem"


def proefbeeld_argb():
    """The 16 x 16 image of tray_proef.cpp as the item must send it: each RGBA
    pixel as the bytes A, R, G, B."""
    data = bytearray()
    for i in range(256):
        r, g, b, a = i, 255 - i, (i * 7) % 256, 128 + i // 2
        data += bytes((a, r, g, b))
    return bytes(data)


class Proef:
    """tray_proef running in `session`, with its command pipe. Every command
    and every event that reaches the program gives one line of output."""

    _count = 0

    def __init__(self, session, extra_env=None):
        Proef._count += 1
        self.pipe = session.path(f"opdrachten-{Proef._count}")
        os.mkfifo(self.pipe)
        self.program = session.launch([PROEF, self.pipe], extra_env=extra_env, name=f"tray_proef-{Proef._count}")
        self.pid = self.program.pid
        self._read = 0
        first = self.next_line(START_TIMEOUT_S)
        if not first.startswith("klaar "):
            raise AssertionError(f"tray_proef started with {first!r}")
        self.bus_name = first.split(" ", 1)[1]
        self._fd = wait_until(self._open_pipe, LINE_TIMEOUT_S, what="tray_proef to open its command pipe")

    def _open_pipe(self):
        self.program.assert_running()
        try:  # without a reader yet, a non-blocking open fails with ENXIO
            fd = os.open(self.pipe, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            return None
        fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) & ~os.O_NONBLOCK)
        return fd

    def lines(self):
        return self.program.stdout().splitlines()

    def next_line(self, timeout=LINE_TIMEOUT_S):
        """The next line of output not read yet."""
        def there():
            self.program.assert_running()
            return len(self.lines()) > self._read
        try:
            wait_until(there, timeout, what=f"line {self._read + 1} of tray_proef")
        except WaitTimeout as e:
            raise WaitTimeout(f"{e}; output so far: {self.lines()}") from None
        self._read += 1
        return self.lines()[self._read - 1]

    def expect(self, line):
        got = self.next_line()
        if got != line:
            raise AssertionError(f"tray_proef said {got!r}, expected {line!r}")

    def command(self, text):
        """Sends a command and returns the line it answers with."""
        os.write(self._fd, (text + "\n").encode("utf-8"))
        return self.next_line()

    def shown(self):
        return self.command("getoond") == "getoond 1"

    def stop(self):
        """Ends the program through its pipe; it must exit with 0 and without
        any GLib criticals or warnings."""
        if self._fd is not None:
            os.write(self._fd, b"stop\n")
            os.close(self._fd)
            self._fd = None
        code = self.program.wait(LINE_TIMEOUT_S)
        stderr = self.program.stderr()
        assert code == 0, f"tray_proef exited with {code}; stderr: {stderr}"
        for word in ("CRITICAL", "WARNING", "ERROR"):
            assert word not in stderr, f"tray_proef wrote {word}: {stderr}"
        assert self.lines()[self._read:] == [], f"unexpected output: {self.lines()[self._read:]}"


class Signals:
    """Counts the signals the item sends on one interface and path."""

    def __init__(self, session, proef, interface, path):
        self._proef = proef
        self._bus = dbus.bus.BusConnection(session.bus_address, mainloop=DBusGMainLoop())
        self.received = []
        self._bus.add_signal_receiver(self._on_signal, dbus_interface=interface, bus_name=proef.bus_name,
                                      path=path, member_keyword="member")

    def _on_signal(self, *_args, member=None):
        self.received.append(str(member))

    def take(self):
        """The signals sent since the last call. tray_proef's "sync" returns once
        its loop ran all work queued so far (the menu export sends its signals
        from idle work); a Ping answered after that comes behind those signals."""
        assert self._proef.command("sync") == "sync"
        self._bus.call_blocking(self._proef.bus_name, "/", "org.freedesktop.DBus.Peer", "Ping", "", ())
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)
        taken, self.received = self.received, []
        return taken

    def close(self):
        self._bus.close()


def layout(item):
    """The top level of the item's menu as (label, raw properties) pairs."""
    return [(c.label if c.type != "separator" else "-", c.properties) for c in item.menu().children]


class WithTrayHost(unittest.TestCase):
    """A session whose tray host is there from the start; a new tray_proef for each test."""

    @classmethod
    def setUpClass(cls):
        cls.session = Session(notifications=False, tray=True).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.session.__exit__(None, None, None)

    def setUp(self):
        self.proef = Proef(self.session)
        self.addCleanup(self._stop)
        self.item = self.session.tray.wait_for_item(lambda i: i.owner_pid() == self.proef.pid,
                                                    timeout=START_TIMEOUT_S)
        # The menu is exported next to the item; wait until it answers.
        wait_until(lambda: self.item.menu().children, LINE_TIMEOUT_S, what="the tray menu",
                   ignore=(dbus.exceptions.DBusException,))

    def _stop(self):
        if self.proef.program.running:
            self.proef.stop()

    def test_registers_under_its_own_name_and_counts_as_shown(self):
        self.assertEqual(self.item.bus_name, f"org.kde.StatusNotifierItem-{self.proef.pid}-1")
        self.assertEqual(self.item.bus_name, self.proef.bus_name)
        self.assertEqual(self.item.object_path, ITEM_PATH)
        wait_until(self.proef.shown, LINE_TIMEOUT_S, what="getoond() to turn true")
        registrations = [r for r in self.session.tray.records() if r["event"] == "item-registered"
                         and r["sender_pid"] == self.proef.pid]
        self.assertEqual(len(registrations), 1, registrations)

    def test_properties(self):
        p = self.item.properties()
        expected = {"Category": "ApplicationStatus", "Id": "main-tray", "Title": "Pelmora Crewdesk",
                    "Status": "Active", "WindowId": 0, "IconName": "", "OverlayIconName": "",
                    "OverlayIconPixmap": [], "AttentionIconName": "", "AttentionIconPixmap": [],
                    "ItemIsMenu": False, "Menu": "/MenuBar"}
        self.assertEqual({k: p.get(k) for k in expected}, expected)
        self.assertEqual(p["ToolTip"], ("", [], "Pelmora Crewdesk", ""))
        (pixmap,) = self.item.icon_pixmap()
        self.assertEqual((pixmap.width, pixmap.height, len(pixmap.data)), (16, 16, 1024))
        self.assertEqual(pixmap.data, proefbeeld_argb(), "IconPixmap is not ARGB32 in network byte order")

    def test_menu_entries_and_icon_clicks_reach_the_program(self):
        self.assertEqual(layout(self.item), [("Openen", {"label": "Openen"}), ("Afsluiten", {"label": "Afsluiten"})])
        self.item.click("Openen")
        self.proef.expect("gekozen open")
        self.item.click("Afsluiten")
        self.proef.expect("gekozen quit-tray")
        # Middle click, scrolling and the context-menu request do nothing; the
        # next line must be the left click's.
        self.item.secondary_activate(3, 4)
        self.item.scroll(1, "vertical")
        self.item.context_menu(3, 4)
        self.item.activate(3, 4)
        self.proef.expect("linksklik")
        self.assertEqual(self.proef.command("punt open"), "punt open 1")
        self.assertEqual(self.proef.command("punt install-update-tray"), "punt install-update-tray 0")

    def test_update_entry_inserted_changed_and_disabled_from_another_thread(self):
        signals = Signals(self.session, self.proef, MENU_IFACE, "/MenuBar")
        self.addCleanup(signals.close)
        self.assertEqual(self.proef.command("update \u25cf Bijwerken naar 1.4.2"), "update 1 1")
        self.assertEqual([label for label, _ in layout(self.item)],
                         ["\u25cf Bijwerken naar 1.4.2", "-", "Openen", "Afsluiten"])
        updates = signals.take().count("LayoutUpdated")
        self.assertTrue(1 <= updates <= 2, f"{updates} LayoutUpdated for two insertions")
        self.assertEqual(self.proef.command("punt install-update-tray"), "punt install-update-tray 1")
        self.item.click("\u25cf Bijwerken naar 1.4.2")
        self.proef.expect("gekozen install-update-tray")

        # A text with an underscore is shown as written, not as a mnemonic.
        self.assertEqual(self.proef.command("tekst Bezig_met bijwerken\u2026"), "tekst 1")
        self.assertEqual(self.proef.command("uit"), "uit 1")
        first_label, first_properties = layout(self.item)[0]
        self.assertEqual(first_label, "Bezig_met bijwerken\u2026")
        self.assertEqual(first_properties["label"], "Bezig__met bijwerken\u2026")
        self.assertIs(first_properties.get("enabled"), False)
        changes = signals.take()
        self.assertEqual(changes.count("LayoutUpdated"), 0, f"a text change re-sent the layout: {changes}")
        self.assertIn("ItemsPropertiesUpdated", changes)

        # A click on the disabled entry does not reach the program.
        self.item.click(self.item.menu().children[0])
        self.item.click("Openen")
        self.proef.expect("gekozen open")

        self.assertEqual(self.proef.command("aan"), "aan 1")
        self.assertIs(layout(self.item)[0][1].get("enabled", True), True)
        self.assertEqual([label for label, _ in layout(self.item)],
                         ["Bezig_met bijwerken\u2026", "-", "Openen", "Afsluiten"])

    def test_tooltip_changes_and_title_stays(self):
        signals = Signals(self.session, self.proef, ITEM_IFACE, ITEM_PATH)
        self.addCleanup(signals.close)
        self.assertEqual(self.proef.command("tooltip Pelmora Crewdesk \u2014 nieuwe versie 1.4.2 beschikbaar"),
                         "tooltip 1")
        tooltip = self.item.tooltip()
        self.assertEqual((tooltip.icon_name, tooltip.icon_pixmaps, tooltip.title, tooltip.text),
                         ("", [], "Pelmora Crewdesk \u2014 nieuwe versie 1.4.2 beschikbaar", ""))
        self.assertEqual(self.item.title(), "Pelmora Crewdesk")
        self.assertEqual(signals.take(), ["NewToolTip"])

    def test_a_destroyed_tray_leaves_the_bus_and_its_handles_answer_failed(self):
        self.assertEqual(self.proef.command("update \u25cf Bijwerken naar 1.4.2"), "update 1 1")
        self.assertEqual(self.proef.command("sloop"), "sloop 0 0")
        bus = self.session.bus()
        wait_until(lambda: not bus.name_has_owner(self.proef.bus_name), LINE_TIMEOUT_S,
                   what="the item's bus name to be released")
        wait_until(lambda: self.item.bus_name + ITEM_PATH not in self.session.tray.registered_items(),
                   LINE_TIMEOUT_S, what="the watcher to drop the item")


class WatcherComingAndGoing(unittest.TestCase):
    """A session without a tray host at first."""

    def setUp(self):
        self.session = Session(notifications=False, tray=False).__enter__()
        self.addCleanup(self.session.__exit__, None, None, None)
        self.proef = Proef(self.session)

    def registered(self):
        return self.proef.bus_name + ITEM_PATH in self.session.tray.registered_items()

    def test_registers_with_a_watcher_that_comes_later_and_again_after_a_restart(self):
        bus = self.session.bus()
        wait_until(lambda: bus.name_has_owner(self.proef.bus_name), LINE_TIMEOUT_S, what="the item's bus name")
        self.assertFalse(self.proef.shown())

        self.session.start_tray()
        item = self.session.tray.wait_for_item(lambda i: i.owner_pid() == self.proef.pid, timeout=START_TIMEOUT_S)
        self.assertEqual(item.title(), "Pelmora Crewdesk")
        wait_until(self.proef.shown, LINE_TIMEOUT_S, what="getoond() to turn true")

        self.session.tray.process.stop()
        wait_until(lambda: not self.proef.shown(), LINE_TIMEOUT_S, what="getoond() to turn false")

        # A watcher without a host takes the registration, but nothing shows the icon.
        self.session.tray = TrayHost(self.session, host=False)
        wait_until(self.registered, START_TIMEOUT_S, what="the registration with the new watcher")
        self.assertFalse(self.proef.shown())
        # A host that registers later makes it shown.
        bus.call_blocking(WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisterStatusNotifierHost", "s",
                          ("org.kde.StatusNotifierHost-test",))
        wait_until(self.proef.shown, LINE_TIMEOUT_S, what="getoond() to turn true with a host")
        self.assertEqual(TrayItem(bus, self.proef.bus_name, ITEM_PATH).menu().labels(), ["Openen", "Afsluiten"])
        self.proef.stop()


class WithoutSessionBus(unittest.TestCase):
    def test_the_tray_is_made_and_its_menu_works_but_it_is_not_shown(self):
        with Session(notifications=False, tray=False) as session:
            proef = Proef(session, extra_env={
                "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + session.path("no-bus-here")})
            self.assertFalse(proef.shown())
            self.assertEqual(proef.command("update \u25cf Bijwerken naar 1.4.2"), "update 1 1")
            self.assertEqual(proef.command("punt install-update-tray"), "punt install-update-tray 1")
            self.assertEqual(proef.command("tekst Bezig met bijwerken"), "tekst 1")
            self.assertEqual(proef.command("tooltip nieuw"), "tooltip 1")
            self.assertFalse(proef.shown())
            proef.stop()


if __name__ == "__main__":
    if len(sys.argv) < 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit("usage: test_tray.py TRAY_PROEF [unittest arguments]")
    PROEF = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
