#!/usr/bin/python3
"""A notification server for tests: owns org.freedesktop.Notifications on the
session bus and writes one JSON line per call to a log file, instead of
drawing anything.

    notification_server.py --log FILE [--capabilities actions,body,...] [--reply-delay SECONDS]

Lines: {"event": "notify", "id", "app_name", "replaces_id", "app_icon",
"summary", "body", "actions": [[key, label], ...], "hints", "expire_timeout",
"sender_pid"} and {"event": "close", "id", "reason", "by": "client"|"test"}.

With --reply-delay the server answers each Notify call that many seconds
after it logged it, as a slow desktop does, and logs {"event": "reply", "id"}
when it answers.

A test plays the user through the extra interface org.crewdesk.Test.Notifications
(InvokeAction(id, key), Dismiss(id, reason)), which emits the standard
ActionInvoked and NotificationClosed signals.

Exits with 2 if the name is already owned: a test must never talk to another
server by mistake.
"""

import argparse
import sys

import dbus
import dbus.service
from gi.repository import GLib

import bus_service
import jsonlog

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
IFACE = "org.freedesktop.Notifications"
TEST_IFACE = "org.crewdesk.Test.Notifications"
IMAGE_HINTS = ("image-data", "image_data", "icon_data")
EXPIRED, DISMISSED, CLOSED_BY_CALL = 1, 2, 3


def hint_value(key, value):
    """A JSON form of one hint: images as their size only, the rest as is."""
    if key in IMAGE_HINTS and isinstance(value, dbus.Struct) and len(value) == 7:
        width, height, rowstride, has_alpha, bits, channels, _data = value
        return {"width": int(width), "height": int(height), "has_alpha": bool(has_alpha),
                "channels": int(channels)}
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64,
                          dbus.UInt16, dbus.UInt32, dbus.UInt64)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath)):
        return str(value)
    return {"type": type(value).__name__}


class Notifications(dbus.service.Object):
    def __init__(self, bus, log, capabilities, reply_delay_s=0):
        super().__init__(bus, PATH)
        self._bus = bus
        self._log = log
        self._capabilities = capabilities
        self._reply_delay_ms = int(reply_delay_s * 1000)
        self._last_id = 0
        self._open = set()

    def _sender_pid(self, sender):
        try:
            return int(self._bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                               "s", (sender,)))
        except dbus.exceptions.DBusException:
            return None

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout,
               sender=None, reply=None, error=None):
        if replaces_id and replaces_id in self._open:
            notification_id = int(replaces_id)
        else:
            self._last_id += 1
            notification_id = self._last_id
        self._open.add(notification_id)
        pairs = [[str(actions[i]), str(actions[i + 1])] for i in range(0, len(actions) - 1, 2)]
        self._log.write({
            "event": "notify", "id": notification_id, "app_name": str(app_name),
            "replaces_id": int(replaces_id), "app_icon": str(app_icon), "summary": str(summary),
            "body": str(body), "actions": pairs,
            "hints": {str(k): hint_value(str(k), v) for k, v in hints.items()},
            "expire_timeout": int(expire_timeout), "sender_pid": self._sender_pid(sender),
        })
        if not self._reply_delay_ms:
            reply(dbus.UInt32(notification_id))
            return

        def answer():
            self._log.write({"event": "reply", "id": notification_id})
            reply(dbus.UInt32(notification_id))
            return GLib.SOURCE_REMOVE
        GLib.timeout_add(self._reply_delay_ms, answer)

    @dbus.service.method(IFACE, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        self._close(int(notification_id), CLOSED_BY_CALL, "client")

    @dbus.service.method(IFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return dbus.Array(self._capabilities, signature="s")

    @dbus.service.method(IFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("crewdesk-test-notifications", "crewdesk", "1.0", "1.2")

    @dbus.service.signal(IFACE, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass

    @dbus.service.signal(IFACE, signature="us")
    def ActionInvoked(self, notification_id, action_key):
        pass

    @dbus.service.method(TEST_IFACE, in_signature="us", out_signature="")
    def InvokeAction(self, notification_id, action_key):
        self._log.write({"event": "action", "id": int(notification_id), "key": str(action_key)})
        self.ActionInvoked(dbus.UInt32(notification_id), action_key)

    @dbus.service.method(TEST_IFACE, in_signature="uu", out_signature="")
    def Dismiss(self, notification_id, reason):
        self._close(int(notification_id), int(reason), "test")

    def _close(self, notification_id, reason, by):
        if notification_id not in self._open:
            return
        self._open.discard(notification_id)
        self._log.write({"event": "close", "id": notification_id, "reason": reason, "by": by})
        self.NotificationClosed(dbus.UInt32(notification_id), dbus.UInt32(reason))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--capabilities", default="actions,body,body-markup,icon-static,persistence")
    parser.add_argument("--reply-delay", type=float, default=0, metavar="SECONDS")
    args = parser.parse_args()

    capabilities = [c for c in args.capabilities.split(",") if c]
    return bus_service.run(
        NAME, lambda bus: Notifications(bus, jsonlog.Writer(args.log), capabilities, args.reply_delay),
        "notification_server")


if __name__ == "__main__":
    sys.exit(main())
