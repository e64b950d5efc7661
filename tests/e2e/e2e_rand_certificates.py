#!/usr/bin/python3
"""Hosts whose certificate is for another name, or comes from a CA nobody
trusts, are never talked to: the main window shows no page of them (neither
at the top nor in a frame), the start window does not hand over while the
application host presents one, and an update check against such a feed fails
and installs nothing.

Each bad certificate is met twice: first the client must refuse it (the
server logs the failed handshake and sees no request), then the same address
is served with the sandbox's good certificate and the page, the hand-over or
the installation follows. So only the certificate stood in the way.

Runs inside tools/sandbox/run-in-sandbox.sh with the stand-in running.
"""

import os
import socket
import ssl
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

import crewdesk_e2e  # noqa: E402
import e2e_start_helpers as start  # noqa: E402
import e2e_update_helpers as h  # noqa: E402
from e2e_rand_helpers import ClientTestCase, lab_query, window_title  # noqa: E402
from harness import Session, wait_until  # noqa: E402

APP = crewdesk_e2e.APP_URL
ELDERS = "elders.example.test"
OTHER_PORT = 9443  # a second server of the stand-in, whose certificate the tests change
STANDIN = str(crewdesk_e2e.SOURCE_DIR / "tools" / "standin" / "standin.py")
STEP_TIMEOUT_S = 30
# The start page probes the server again 5 seconds after a failed attempt.
RETRY_SPAN_S = 4


def host_names():
    done = subprocess.run([h.PYTHON, STANDIN, "--host-names", "--app-host", crewdesk_e2e.APP_HOST],
                          check=True, capture_output=True, text=True, timeout=30)
    return done.stdout.split()


def good_certificate():
    """The sandbox's own server certificate: every name, from the trusted test CA."""
    return os.environ["STANDIN_CERT"], os.environ["STANDIN_KEY"]


def bad_certificates(folder):
    """(what, (certificate, key)) for each kind of bad certificate: one of the
    trusted CA for another name, and one for every right name from a CA that
    is in no trust store."""
    return [("a certificate for another name", h.certificate_for("anders.test", folder)),
            ("a certificate from an unknown CA", h.certificate_for(host_names(), folder, ca=h.untrusted_ca(folder)))]


def refused(since, port):
    """Connections to `port` whose TLS handshake failed, from log position `since` on."""
    return [e for e in crewdesk_e2e.requests()[since:] if e.get("port") == port and "tls_refused" in e]


def refused_span(since, port):
    """Seconds from the first to the last refused connection to `port`."""
    times = [e["t"] for e in refused(since, port)]
    return max(times) - min(times) if times else 0


def requests_on(since, port):
    """Requests that reached the server on `port`."""
    return [e for e in crewdesk_e2e.requests()[since:] if e.get("port") == port and "host" in e]


def wait_refused(since, port):
    return wait_until(lambda: refused(since, port), STEP_TIMEOUT_S,
                      what=f"the client to refuse the certificate on port {port}")


def swap_standin_certificate(certificate=None):
    """Restarts the stand-in (ports 443 and 8443) with this certificate (default: its own)."""
    h.standin_with_certificate("stop")
    h.standin_with_certificate("start", *(certificate or (None, None)))


class Listener:
    """A second stand-in on a port of its own, started again whenever the
    test changes its certificate. It shares the state and the request log."""

    def __init__(self, session, port):
        self.session = session
        self.port = port
        self.process = None
        self._count = 0

    def serve(self, certificate):
        cert, key = certificate
        if self.process is not None:
            self.process.stop()
        self._count += 1
        self.process = self.session.start_daemon(f"standin-{self.port}-{self._count}", [
            h.PYTHON, STANDIN, "--cert", cert, "--key", key, "--state", os.environ["STANDIN_STATE"],
            "--log", os.environ["STANDIN_LOG"], "--app-host", crewdesk_e2e.APP_HOST, "--port", str(self.port)])
        with open(cert, encoding="ascii") as f:
            expected = ssl.PEM_cert_to_DER_cert(f.read())
        wait_until(lambda: self._presents() == expected, STEP_TIMEOUT_S,
                   what=f"the server on port {self.port} to present its new certificate")

    def _presents(self):
        """The certificate the port presents now (a handshake that checks
        nothing and sends no request: the server logs nothing for it)."""
        if not self.process.running:
            raise AssertionError(f"the stand-in on port {self.port} ended")
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=5) as raw:
                with context.wrap_socket(raw) as tls:
                    return tls.getpeercert(binary_form=True)
        except OSError:
            return None


class PagesOfABadHost(ClientTestCase):
    """The main window and the frames of its pages."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.listener = Listener(cls.client.session, OTHER_PORT)
        cls.bad = bad_certificates(cls.client.session.tmp_dir)

    def test_a_frame_of_a_host_with_a_bad_certificate_stays_empty(self):
        src = f"https://{ELDERS}:{OTHER_PORT}/embed"
        for what, certificate in self.bad:
            with self.subTest(what):
                self.listener.serve(certificate)
                mark = self.c.mark()
                self.c.act("link", "/iframe?src=" + urllib.parse.quote(src, safe=""))
                self.c.wait_title(window_title("Iframe"))
                self.c.now_at("/iframe")
                wait_refused(mark[0], OTHER_PORT)
                self.assertEqual(requests_on(mark[0], OTHER_PORT), [])
                # The same frame with the good certificate loads and reports to its page.
                self.listener.serve(good_certificate())
                self.c.main.press("ctrl+r")
                self.c.wait_title(window_title("Iframe — brug afwezig"))
                self.assertEqual([e["path"] for e in requests_on(mark[0], OTHER_PORT) if e["path"] == "/embed"],
                                 ["/embed"])
                self.assertEqual(self.c.handed_over_since(mark), [])

    def test_the_main_window_never_shows_a_page_of_a_host_with_a_bad_certificate(self):
        # The application's own host on another port: a page the window
        # would show, followed as a link and by script.
        for what, certificate in self.bad:
            for do in ("link", "go"):
                with self.subTest(what, do=do):
                    title = self.c.next_title("Achter het certificaat")
                    target = f"{APP}:{OTHER_PORT}/lab?" + lab_query("link", "/rooster", title)
                    self.c.load_lab(do, target)
                    self.listener.serve(certificate)
                    mark = self.c.mark()
                    self.c.click()
                    wait_refused(mark[0], OTHER_PORT)
                    # The engine's error page, which has no title, takes the window.
                    self.c.wait_title(start.PRODUCT)
                    self.assertEqual(requests_on(mark[0], OTHER_PORT), [])
                    self.assertEqual(self.c.handed_over_since(mark), [])
                    # Served with the good certificate, the same address shows
                    # its page once the window loads it again: a second start
                    # of the program shows the window, which loads the page
                    # that failed once more.
                    self.listener.serve(good_certificate())
                    self.assertEqual(start.second_start(self.c.session), 0)
                    self.c.wait_title(window_title(title))
                    self.c.now_at("/lab")
                    self.assertEqual(len([e for e in requests_on(mark[0], OTHER_PORT) if e["path"] == "/lab"]), 1)
                    # Back to the usual port for what comes next.
                    self.c.load_lab("go", f"{APP}/rooster")
                    self.c.click()
                    self.c.wait_title(window_title("Rooster"))
                    self.c.now_at("/rooster")


class StartWhileTheHostHasABadCertificate(unittest.TestCase):
    """The application host itself presents the bad certificate at start."""

    def tearDown(self):
        swap_standin_certificate()
        crewdesk_e2e.write_state({})

    def test_the_start_window_does_not_hand_over(self):
        crewdesk_e2e.write_state({})
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        for what, certificate in bad_certificates(folder.name):
            with self.subTest(what), Session(tray=True) as s:
                swap_standin_certificate(certificate)
                mark = start.log_mark()
                app = start.start(s)
                start_window = start.start_window(s, app)
                # The first probe is refused, and so is the next one: the page
                # has given up on the first attempt without handing over.
                wait_until(lambda: refused_span(mark, 443) >= RETRY_SPAN_S, start.START_TIMEOUT_S,
                           what="two probes of the server to be refused")
                self.assertEqual(start.visible_windows(s, app), [start.PRODUCT])
                self.assertEqual(requests_on(mark, 443), [])
                # With the good certificate the next probe reaches the server
                # and the main window takes over.
                swap_standin_certificate()
                start.main_window(s, app, timeout=STEP_TIMEOUT_S)
                wait_until(lambda: start.gone(start_window), STEP_TIMEOUT_S, what="the start window to close")
                self.assertEqual(start.visible_windows(s, app), [start.HOME_TITLE])


class UpdateFeedWithABadCertificate(h.UpdateTestCase):
    """Help > Check for updates while the feed's host presents a bad certificate."""

    def tearDown(self):
        swap_standin_certificate()
        super().tearDown()

    def test_the_check_fails_and_installs_nothing(self):
        h.set_feed(204)
        program = h.start(self.session)
        main = h.wait_for_handover(self.session, program)
        h.publish(self.installers.script())
        for what, certificate in bad_certificates(self.session.tmp_dir):
            with self.subTest(what):
                swap_standin_certificate(certificate)
                mark, notes = h.log_mark(), len(self.session.notifications.notifications())
                h.choose_check_for_updates(main)
                wait_until(lambda: h.summaries(self.session, notes), STEP_TIMEOUT_S,
                           what="a notification after Check for updates")
                self.assertEqual(h.summaries(self.session, notes), [h.FAILED_TITLE])
                self.assertEqual((h.feed_requests(mark), h.file_requests(mark)), ([], []))
                self.assertEqual(self.installers.runs(), [])
                program.assert_running()
        # With the good certificate the same check installs the version on offer.
        swap_standin_certificate()
        h.choose_check_for_updates(main)
        self.assertEqual(program.wait(h.EXIT_TIMEOUT_S), 0)
        self.assertEqual(self.installers.wait_for_run().args, h.HANDOVER_ARGS)


if __name__ == "__main__":
    unittest.main(verbosity=2)
