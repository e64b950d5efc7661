"""Running one of the harness's stand-in desktop services (notification server,
tray watcher) as a process of its own: own a well-known name on the session
bus, serve until SIGTERM/SIGINT or until the bus goes away.

Imported by the service scripts, which run as programs from this folder."""

import signal
import sys

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib


def run(name, build, program):
    """`build(bus)` makes the exported object; returns the exit status."""
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGINT, loop.quit)
    bus.add_signal_receiver(loop.quit, signal_name="Disconnected", dbus_interface="org.freedesktop.DBus.Local")

    service = build(bus)
    if bus.request_name(name, dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        print(f"{program}: {name} is already owned", file=sys.stderr)
        return 2
    loop.run()
    del service
    return 0
