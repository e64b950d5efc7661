#!/usr/bin/python3
"""Self-test of the end-to-end harness, without the client: a small GTK program
and a small tray item, both run as children of this file (--child ...), are
found, read, clicked and closed through the harness.

Run with /usr/bin/python3 (Debian's dbus, gi and Xlib modules).
"""

import contextlib
import io
import os
import sys
import unittest
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree

WINDOW_TITLE = "Harness check"
WINDOW_SIZE = (400, 300)
TRAY_TOOLTIP = ("Harness tooltip", "All is well")
START_TIMEOUT_S = 30  # two shared cores: a GTK start can take seconds


# --- the children -----------------------------------------------------------

def window_child(spawn_grandchild):
    """A GTK window that notifies once it is shown, reports the keys it gets
    and quits on a close request."""
    import subprocess

    import gi
    gi.require_version("Gdk", "3.0")
    gi.require_version("Gtk", "3.0")
    gi.require_version("Notify", "0.7")
    from gi.repository import Gdk, Gtk, Notify

    if spawn_grandchild:  # stands for a web process the program starts
        grandchild = subprocess.Popen(["sleep", "600"])
        print(f"grandchild {grandchild.pid}", flush=True)

    window = Gtk.Window(title=WINDOW_TITLE)
    window.set_default_size(*WINDOW_SIZE)
    window.add(Gtk.Label(label="A window of the harness self-test"))

    def on_map(*_):
        Notify.init("harness-check")
        Notify.Notification.new(WINDOW_TITLE, "The window is shown", None).show()
        print("notified", flush=True)
        window.disconnect(map_handler)

    def on_key(_window, event):
        name = Gdk.keyval_name(event.keyval)
        if not name.startswith(("Control_", "Shift_", "Alt_", "Super_")):
            ctrl = "ctrl+" if event.state & Gdk.ModifierType.CONTROL_MASK else ""
            print(f"key {ctrl}{name}", flush=True)
        return True

    def on_delete(*_):
        print("delete-event", flush=True)
        Gtk.main_quit()
        return False

    map_handler = window.connect("map-event", on_map)
    window.connect("key-press-event", on_key)
    window.connect("delete-event", on_delete)
    window.show_all()
    Gtk.main()
    return 0


def tray_item_child():
    """A StatusNotifierItem with a small menu that prints what it gets
    and quits from its menu."""
    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    item_iface, menu_iface = "org.kde.StatusNotifierItem", "com.canonical.dbusmenu"
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()

    def v(value):
        return dbus.types.Struct(value, variant_level=1) if isinstance(value, tuple) else value

    item_properties = {
        "Category": "ApplicationStatus", "Id": "harness-check", "Title": WINDOW_TITLE, "Status": "Active",
        "IconName": "dialog-information",
        "IconPixmap": dbus.Array([dbus.Struct((2, 1, dbus.ByteArray(b"\xff\x00\x00\xff" * 2)))],
                                 signature="(iiay)"),
        "ToolTip": dbus.Struct(("", dbus.Array([], signature="(iiay)"), *TRAY_TOOLTIP), signature="sa(iiay)ss"),
        "Menu": dbus.ObjectPath("/MenuBar"), "ItemIsMenu": dbus.Boolean(False),
    }
    entries = [(1, {"label": "_Say hello"}), (2, {"type": "separator"}),
               (3, {"label": "Check for _updates", "enabled": dbus.Boolean(False)}), (4, {"label": "_Quit"})]

    class Item(dbus.service.Object):
        @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
        def Get(self, interface, name):
            return item_properties[name]

        @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
        def GetAll(self, interface):
            return dbus.Dictionary(item_properties, signature="sv")

        @dbus.service.method(item_iface, in_signature="ii")
        def Activate(self, x, y):
            print(f"activate {x} {y}", flush=True)

    class Menu(dbus.service.Object):
        @dbus.service.method(menu_iface, in_signature="iias", out_signature="u(ia{sv}av)")
        def GetLayout(self, parent_id, depth, names):
            children = [dbus.Struct((dbus.Int32(i), dbus.Dictionary(p, signature="sv"),
                                     dbus.Array([], signature="v")), variant_level=1) for i, p in entries]
            return dbus.UInt32(1), (dbus.Int32(0), dbus.Dictionary({"children-display": "submenu"}, signature="sv"),
                                    dbus.Array(children, signature="v"))

        @dbus.service.method(menu_iface, in_signature="i", out_signature="b")
        def AboutToShow(self, entry_id):
            return False

        @dbus.service.method(menu_iface, in_signature="isvu")
        def Event(self, entry_id, event_id, data, timestamp):
            print(f"{event_id} {entry_id}", flush=True)
            if event_id == "clicked" and entry_id == 4:
                GLib.idle_add(loop.quit)

    name = f"org.kde.StatusNotifierItem-{os.getpid()}-1"
    bus.request_name(name, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    item, menu = Item(bus, "/StatusNotifierItem"), Menu(bus, "/MenuBar")
    bus.call_blocking("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                      "RegisterStatusNotifierItem", "s", (name,))
    print("registered", flush=True)
    loop.run()
    del item, menu
    return 0


# --- the tests --------------------------------------------------------------

from harness import Session, images, wait_until  # noqa: E402

CHILD = [sys.executable, os.path.abspath(__file__), "--child"]


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return f.read().rsplit(b")", 1)[1].split()[0] != b"Z"
    except FileNotFoundError:
        return False


class HarnessInOneSession(unittest.TestCase):
    """One session with openbox, the notification recorder and the tray host."""

    @classmethod
    def setUpClass(cls):
        cls.session = Session(window_manager=True, notifications=True, tray=True)
        cls.session.__enter__()
        cls.addClassCleanup(cls.session.close)

    def test_a_window_is_found_read_typed_into_and_closed(self):
        s = self.session
        app = s.launch(CHILD + ["window"], name="window")
        window = s.x.find_window(f"^{WINDOW_TITLE}$", timeout=START_TIMEOUT_S, while_running=app)

        self.assertEqual(window.pid(), app.pid)
        self.assertEqual(window.map_state(), "viewable")
        self.assertEqual(window.wm_state(), "normal")
        client, frame = window.geometry(), window.frame_geometry()
        self.assertEqual((client.width, client.height), WINDOW_SIZE)
        # openbox draws a title bar above the client area and a frame around it.
        self.assertLess(frame.y, client.y)
        self.assertTrue(frame.x <= client.x and client.x + client.width <= frame.x + frame.width, (frame, client))
        self.assertEqual(client.y + client.height, frame.y + frame.height - window.frame_extents()[3])

        notification = s.notifications.wait_for(lambda n: n["summary"] == WINDOW_TITLE)
        self.assertEqual((notification["app_name"], notification["body"], notification["sender_pid"]),
                         ("harness-check", "The window is shown", app.pid))

        screen = s.screenshot("screen")
        self.assertEqual(images.image_size(screen), s.x.screen_size())
        self.assertFalse(images.is_flat(screen))
        self.assertEqual(images.image_size(s.screenshot("window", window)), WINDOW_SIZE)

        window.press("x", "ctrl+k")
        app.wait_for_output(r"^key x\nkey ctrl\+k$")

        window.maximize()
        wait_until(window.is_maximized, 10, what="the window to be maximised")
        wait_until(lambda: window.geometry().width > 1000, 10, what="the maximised size")
        window.unmaximize()
        wait_until(lambda: not window.is_maximized() and window.geometry().width == WINDOW_SIZE[0], 10,
                   what="the window to be restored")

        window.move(100, 150)
        wait_until(lambda: window.frame_geometry()[:2] == (100, 150), 10, what="the window to move")
        window.resize(500, 320)
        wait_until(lambda: window.geometry()[2:] == (500, 320), 10, what="the window to be resized")

        window.change_state(add=["fullscreen"])
        wait_until(lambda: window.is_fullscreen() and window.geometry() == (0, 0, *s.x.screen_size()), 10,
                   what="full screen")
        window.change_state(remove=["fullscreen"])
        wait_until(lambda: not window.is_fullscreen(), 10, what="full screen to end")

        window.request_close()
        self.assertEqual(app.wait(timeout=10), 0)
        self.assertIn("delete-event", app.stdout())
        s.x.wait_no_window(f"^{WINDOW_TITLE}$", visible=False)

    def test_a_tray_item_is_read_clicked_and_seen_leaving(self):
        s = self.session
        child = s.launch(CHILD + ["tray-item"], name="tray-item")
        item = s.tray.wait_for_item(lambda i: i.owner_pid() == child.pid, timeout=START_TIMEOUT_S)

        self.assertEqual(item.object_path, "/StatusNotifierItem")
        self.assertEqual(item.title(), WINDOW_TITLE)
        self.assertEqual(item.tooltip()[2:], TRAY_TOOLTIP)
        pixmap, = item.icon_pixmap()
        self.assertEqual((pixmap.width, pixmap.height, pixmap.data), (2, 1, b"\xff\x00\x00\xff" * 2))
        menu = item.menu()
        self.assertEqual(menu.labels(), ["Say hello", "-", "Check for updates", "Quit"])
        self.assertEqual([(e.id, e.enabled) for e in menu.children], [(1, True), (2, True), (3, False), (4, True)])
        self.assertIs(menu.find("Check for updates").enabled, False)

        item.activate(5, 6)
        child.wait_for_output(r"^activate 5 6$")
        item.click("Say hello")
        child.wait_for_output(r"^clicked 1$")
        item.click("Quit")
        self.assertEqual(child.wait(timeout=10), 0)

        wait_until(lambda: item.bus_name + item.object_path not in s.tray.registered_items(), 10,
                   what="the item to be dropped")
        events = [(r["event"], r["item"]) for r in s.tray.records() if r["event"].startswith("item-")]
        self.assertEqual(events, [("item-registered", f"{item.bus_name}/StatusNotifierItem"),
                                  ("item-unregistered", f"{item.bus_name}/StatusNotifierItem")])

    def test_a_notification_action_and_close_reach_the_sender(self):
        s = self.session
        sender = s.launch(["notify-send", "--app-name=harness", "--action=yes=Yes", "--wait", "Question", "Go on?"],
                          name="notify-send")
        notification = s.notifications.wait_for(lambda n: n["summary"] == "Question", timeout=START_TIMEOUT_S)
        self.assertEqual(notification["actions"], [["yes", "Yes"]])

        s.notifications.invoke_action(notification["id"], "yes")
        self.assertEqual(sender.wait(timeout=10), 0)
        self.assertEqual(sender.stdout().split(), ["yes"])
        # notify-send closes its notification itself once it has its answer.
        closed = wait_until(lambda: s.notifications.closed(notification["id"]), 10, what="the close")
        self.assertEqual(closed["by"], "client")

        waiting = s.launch(["notify-send", "--wait", "Reminder"], name="notify-send-2")
        notification = s.notifications.wait_for(lambda n: n["summary"] == "Reminder", timeout=START_TIMEOUT_S)
        s.notifications.dismiss(notification["id"])
        self.assertEqual(waiting.wait(timeout=10), 0)
        self.assertEqual(s.notifications.closed(notification["id"]),
                         {"event": "close", "id": notification["id"], "reason": 2, "by": "test"})

    def test_programs_see_the_session_folders(self):
        s = self.session
        probe = s.launch([sys.executable, "-c", (
            "import os; from gi.repository import GLib; "
            "print(GLib.get_user_special_dir(GLib.UserDirectory.DIRECTORY_DOWNLOAD)); "
            "print(GLib.get_user_config_dir()); print(GLib.get_home_dir()); "
            "print(oct(os.stat(GLib.get_user_runtime_dir()).st_mode & 0o777))")], name="folders")
        self.assertEqual(probe.wait(timeout=START_TIMEOUT_S), 0, probe.stderr())
        self.assertEqual(probe.stdout().split(), [s.downloads, s.config_home, s.home, "0o700"])
        self.assertTrue(s.downloads.startswith(s.root + os.sep))


class CleanUp(unittest.TestCase):
    def test_everything_started_ends_when_the_test_body_fails(self):
        session = Session(window_manager=True, notifications=True, tray=True)
        with mock.patch.dict(os.environ, {"CREWDESK_E2E_KEEP": ""}), \
                contextlib.redirect_stderr(io.StringIO()) as logs_printed, \
                self.assertRaisesRegex(RuntimeError, "the test body failed"):
            with session:
                app = session.launch(CHILD + ["window", "--spawn-grandchild"], name="window")
                session.x.find_window(f"^{WINDOW_TITLE}$", timeout=START_TIMEOUT_S, while_running=app)
                grandchild = int(app.wait_for_output(r"^grandchild (\d+)$").group(1))
                pids = session.started_pids() + [grandchild]
                root, display = session.root, session.display
                self.assertTrue(all(alive(pid) for pid in pids))
                raise RuntimeError("the test body failed")

        self.assertEqual([pid for pid in pids if alive(pid)], [])
        self.assertFalse(os.path.exists(root))
        self.assertFalse(os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"))
        self.assertIn("e2e log window.stdout", logs_printed.getvalue())


def main():
    if sys.argv[1:2] == ["--child"]:
        role = sys.argv[2]
        if role == "window":
            return window_child(spawn_grandchild="--spawn-grandchild" in sys.argv)
        if role == "tray-item":
            return tray_item_child()
        raise SystemExit(f"unknown child {role}")
    unittest.main(verbosity=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
