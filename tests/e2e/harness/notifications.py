"""The test side of the notification server (notification_server.py)."""

import os
import sys

from . import dbus_values
from .jsonlog import read_records
from .waiting import wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
TEST_IFACE = "org.crewdesk.Test.Notifications"
DISMISSED = 2
START_TIMEOUT_S = 15


class NotificationRecorder:
    """Starts the notification server in `session` and waits until it, and not
    some other server, owns org.freedesktop.Notifications. Start it before the
    program under test. `reply_delay_s`: answer each notification only that
    many seconds after it came (see `answered`)."""

    def __init__(self, session, capabilities=None, reply_delay_s=0):
        self.log_path = session.path("logs", "notifications.jsonl")
        argv = [sys.executable, os.path.join(HERE, "notification_server.py"), "--log", self.log_path]
        if capabilities is not None:
            argv += ["--capabilities", ",".join(capabilities)]
        if reply_delay_s:
            argv += ["--reply-delay", str(reply_delay_s)]
        self.process = session.start_daemon("notifications", argv)
        self._bus = session.bus()
        wait_until(lambda: self._owned_by_us(), START_TIMEOUT_S, what=f"{NAME} to be owned by the recorder")

    def _owned_by_us(self):
        if not self.process.running:
            raise RuntimeError(f"the notification server ended with {self.process.exit_code()}")
        return dbus_values.name_owner_pid(self._bus, NAME) == self.process.pid

    def records(self):
        """Everything the server logged, in order: notify, close and action lines."""
        return read_records(self.log_path)

    def notifications(self):
        """The Notify calls so far, in order (dicts; see notification_server.py)."""
        return [r for r in self.records() if r["event"] == "notify"]

    def wait_for(self, predicate=None, timeout=10):
        """Waits for a notification for which `predicate(n)` is true (any one if
        None) and returns the first such one."""
        def found():
            return next((n for n in self.notifications() if predicate is None or predicate(n)), None)
        return wait_until(found, timeout, what="a matching notification")

    def answered(self, notification_id):
        """Whether the server has answered the Notify call of this notification
        (logged only by a server started with a reply delay)."""
        return any(r["event"] == "reply" and r["id"] == notification_id for r in self.records())

    def closed(self, notification_id):
        """The close record of a notification, or None while it is open."""
        return next((r for r in self.records() if r["event"] == "close" and r["id"] == notification_id), None)

    def invoke_action(self, notification_id, action_key):
        """Plays the user clicking an action: emits ActionInvoked."""
        self._test_call("InvokeAction", "us", (notification_id, action_key))

    def dismiss(self, notification_id, reason=DISMISSED):
        """Plays the user (or expiry, reason 1) closing it: emits NotificationClosed."""
        self._test_call("Dismiss", "uu", (notification_id, reason))

    def _test_call(self, method, signature, args):
        self._bus.call_blocking(NAME, PATH, TEST_IFACE, method, signature, args)

