#!/usr/bin/python3
"""Web content that heals itself: a web process that is killed shows the same
address again; three ends within a minute put the offline card up, which then
goes back; the application host gone after start shows the card instead of
the engine's error page and comes back once it answers; and waking from
suspend (logind's PrepareForSleep(false), from the owner of
org.freedesktop.login1 only) retries at once.

The card is the start page in the main window: its title is the card's
("Geen verbinding"), so the main window's title tells it from the lab page
and from the engine's error page. Runs inside tools/sandbox/run-in-sandbox.sh
with the stand-in running; tests stop and start it.
"""

import os
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time
import unittest

import dbus
import dbus.lowlevel

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import crewdesk_e2e  # noqa: E402
from e2e_rand_helpers import STEP_TIMEOUT_S, Crewdesk, document_windows, wait_report, window_title  # noqa: E402
from e2e_web_sandbox import web_processes  # noqa: E402
from harness import wait_until  # noqa: E402
from harness.dbus_values import connect  # noqa: E402

CARD_TITLE = window_title("Geen verbinding")
# A new web process is left this long before it is killed: killed in its first
# moments, before it told the program its pid, WebKit ends the whole program.
SETTLE_S = 1.5
LOGIN1 = "org.freedesktop.login1"


def kill_web_processes(program):
    """Kills every web process of the program (the main window's among them);
    returns their pids."""
    pids = wait_until(lambda: web_processes(program.pid), STEP_TIMEOUT_S, what="the program's web processes")
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return pids


def paths_since(mark):
    return [r.get("path") for r in crewdesk_e2e.requests()[mark:] if "host" in r]


def prepare_for_sleep(connection, going_to_sleep, destination=None):
    """Emits logind's PrepareForSleep on `connection`, to everyone or to one
    connection (a unique name)."""
    message = dbus.lowlevel.SignalMessage("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                          "PrepareForSleep")
    message.append(going_to_sleep, signature="b")
    if destination is not None:
        message.set_destination(destination)
    connection.send_message(message)
    connection.flush()


def connections_of(bus, pid):
    """The unique names on `bus` of the process `pid`."""
    names = []
    for name in bus.list_names():
        if not name.startswith(":"):
            continue
        try:
            owner = bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "GetConnectionUnixProcessID", "s", (name,))
        except dbus.exceptions.DBusException:
            continue
        if int(owner) == pid:
            names.append(str(name))
    return names


class UntrustedHost:
    """Plays the application host on its address with a certificate nobody
    trusts (self-signed, made now), while the stand-in is down. Counts the
    TLS handshakes it is offered."""

    def __init__(self, folder):
        cert, key = os.path.join(folder, "untrusted.pem"), os.path.join(folder, "untrusted.key")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", f"/CN={crewdesk_e2e.APP_HOST}",
                        "-addext", f"subjectAltName=DNS:{crewdesk_e2e.APP_HOST}"],
                       check=True, capture_output=True)
        self._context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self._context.load_cert_chain(cert, key)
        self._socket = socket.create_server(("127.0.0.1", 443))
        self._socket.settimeout(0.2)
        self.attempts = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        while not self._stop.is_set():
            try:
                connection, _ = self._socket.accept()
            except (socket.timeout, OSError):
                continue
            self.attempts += 1
            with connection:
                try:
                    with self._context.wrap_socket(connection, server_side=True) as tls:
                        tls.recv(1)
                except (ssl.SSLError, OSError):
                    pass  # the client refuses the certificate

    def close(self):
        self._stop.set()
        self._thread.join(timeout=5)
        self._socket.close()


class Healing(unittest.TestCase):

    def lab_page(self, c):
        """A fresh lab page in the main window: its title and the request count before it."""
        title = c.load_lab("go", "/rooster")
        return title, len(crewdesk_e2e.requests())

    def shows_again(self, c, title, mark):
        """The main window shows the lab page again, loaded afresh from the
        host (its pages are never cached), and the page reported its load."""
        wait_until(lambda: "/lab" in paths_since(mark), STEP_TIMEOUT_S, what="the lab page to be loaded again")
        c.wait_title(window_title(title))
        wait_until(lambda: any(r.get("meld", {}).get("soort") == "marker" for r in crewdesk_e2e.requests()[mark:]),
                   STEP_TIMEOUT_S, what="the lab page to report its load")

    def test_a_killed_web_process_shows_the_same_address_again(self):
        with Crewdesk() as c:
            title, mark = self.lab_page(c)
            time.sleep(SETTLE_S)
            kill_web_processes(c.program)
            self.shows_again(c, title, mark)
            self.assertEqual(c.roles(), ["main"])
            c.program.assert_running()

    def test_a_document_window_shows_its_own_address_again_too(self):
        with Crewdesk() as c:
            title = c.act("open", "/rooster?heel=1")
            role = wait_until(lambda: next(iter(document_windows(c.session)), None), STEP_TIMEOUT_S,
                              what="a document window")
            document = document_windows(c.session)[role]
            c.wait_title(window_title("Rooster"), window=document)
            time.sleep(SETTLE_S)
            mark = len(crewdesk_e2e.requests())
            # The pop-up runs in its opener's web process: both windows lose their page.
            kill_web_processes(c.program)
            wait_report("marker", lambda r: r["pagina"] == "/rooster?heel=1", since=mark)
            c.wait_title(window_title("Rooster"), window=document)
            self.shows_again(c, title, mark)
            self.assertEqual(c.roles(), sorted(["main", role]))

    def test_three_ends_within_a_minute_put_the_card_up_and_it_goes_back(self):
        with Crewdesk() as c:
            title, mark = self.lab_page(c)
            began = time.monotonic()
            for _ in range(2):
                time.sleep(SETTLE_S)
                kill_web_processes(c.program)
                self.shows_again(c, title, mark)
                mark = len(crewdesk_e2e.requests())
            time.sleep(SETTLE_S)
            kill_web_processes(c.program)
            c.wait_title(CARD_TITLE)
            self.assertLess(time.monotonic() - began, 60, "the three ends took longer than the crash window")
            self.assertNotIn("/lab", paths_since(mark))  # the card, not a reload
            # The card counts down, probes the host and goes back by itself.
            c.wait_title(window_title(title))
            after = paths_since(mark)
            self.assertIn("/api/health", after)
            self.assertLess(after.index("/api/health"), after.index("/lab"), after)
            c.program.assert_running()

    def test_the_host_gone_after_start_shows_the_card_and_it_comes_back(self):
        with Crewdesk() as c:
            title, _ = self.lab_page(c)
            crewdesk_e2e.standin("stop")
            try:
                c.main.press("ctrl+r")
                c.wait_title(CARD_TITLE)
                shot = c.session.screenshot("card", c.main)
                self.assertTrue(os.path.getsize(shot) > 0)
            finally:
                crewdesk_e2e.standin("start")
            mark = len(crewdesk_e2e.requests())
            # Back on the start window's schedule: 5 s after the first failure.
            c.wait_title(window_title(title), timeout=STEP_TIMEOUT_S)
            after = paths_since(mark)
            self.assertIn("/api/health", after)
            self.assertIn("/lab", after)
            self.assertLess(after.index("/api/health"), after.index("/lab"), after)
            c.program.assert_running()

    def test_a_certificate_nobody_trusts_shows_the_engines_error_and_is_never_retried(self):
        with Crewdesk() as c:
            title, _ = self.lab_page(c)
            crewdesk_e2e.standin("stop")
            untrusted = UntrustedHost(c.session.tmp_dir)
            try:
                c.main.press("ctrl+r")
                wait_until(lambda: untrusted.attempts > 0, STEP_TIMEOUT_S, what="the client to try the host")
                # The engine's own error page (it has no title of its own), not the card.
                c.wait_title("Pelmora Crewdesk")
                attempts = untrusted.attempts
                time.sleep(7)  # longer than the card's first countdown
                self.assertEqual(c.main.title(), "Pelmora Crewdesk")
                self.assertEqual(untrusted.attempts, attempts, "the host was tried again")
            finally:
                untrusted.close()
                crewdesk_e2e.standin("start")
            mark = len(crewdesk_e2e.requests())
            time.sleep(3)
            self.assertEqual(paths_since(mark), [])  # and nothing goes back by itself
            self.assertNotEqual(c.main.title(), window_title(title))
            c.program.assert_running()

    def test_a_wake_from_suspend_retries_at_once_and_only_from_logind(self):
        with Crewdesk(system_bus=True) as c:
            title, _ = self.lab_page(c)
            bus = c.session.system_bus_address
            login1 = connect(bus)
            stranger = connect(bus)
            self.addCleanup(login1.close)
            self.addCleanup(stranger.close)
            self.assertEqual(login1.request_name(LOGIN1, dbus.bus.NAME_FLAG_DO_NOT_QUEUE),
                             dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER)
            client = wait_until(lambda: connections_of(login1, c.program.pid), STEP_TIMEOUT_S,
                                what="the client on the system bus")

            crewdesk_e2e.standin("stop")
            try:
                c.main.press("ctrl+r")
                c.wait_title(CARD_TITLE)
                # The host is back, but its health address never answers: the
                # card cannot find its own way back, only a retry can.
                crewdesk_e2e.update_state(health="silent")
            finally:
                crewdesk_e2e.standin("start")
            mark = len(crewdesk_e2e.requests())

            # The same signal from a connection that does not own logind's
            # name, to everyone and straight to the client: nothing happens.
            prepare_for_sleep(stranger, False)
            for name in client:
                prepare_for_sleep(stranger, False, destination=name)
            # And logind going to sleep is no return from it.
            prepare_for_sleep(login1, True)
            time.sleep(6)
            self.assertEqual(c.main.title(), CARD_TITLE)
            self.assertNotIn("/lab", paths_since(mark))

            prepare_for_sleep(login1, False)
            c.wait_title(window_title(title))
            self.assertIn("/lab", paths_since(mark))
            c.program.assert_running()


if __name__ == "__main__":
    unittest.main(verbosity=2)
