#!/usr/bin/python3
"""Hostile or broken answers to the updater, met through the tray's update
entry of a running client (built with a short background interval, so the
entry appears within seconds): each ends as a failed check ("Bijwerken lukt
nu niet") or a failed installation ("Update wordt geïnstalleerd", then
nothing), with nothing run and the entries put back. Everything else in each
case is sound — a correctly signed installer waits behind every fault — so
only the fault stops the installation. A sound zip at the end shows that the
zip path itself installs.

Servers that a lax client could reach are really there: a plain-HTTP server
on port 80 holds a good feed and the signed installer (for the redirects to
http:), and a second stand-in on port 9443 serves the installer with a
certificate of the sandbox's trusted CA for another name.

Runs inside tools/sandbox/run-in-sandbox.sh with /usr/bin/python3 (see
CMakeLists.txt).
"""

import base64
import io
import json
import os
import shutil
import socket
import subprocess
import sys
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

import crewdesk_e2e  # noqa: E402
import dbus  # noqa: E402
import e2e_update_helpers as h  # noqa: E402
from harness import wait_until  # noqa: E402

ANNOUNCE_TIMEOUT_S = 30
TRICKLE_TIMEOUT_S = 100  # the download's minute below its minimum rate, and room
APP = crewdesk_e2e.APP_HOST
OTHER_NAME = "anders.test"
OTHER_PORT = 9443
STANDIN = str(crewdesk_e2e.SOURCE_DIR / "tools" / "standin" / "standin.py")


def restored(version="1.4.2"):
    return [(h.ENTRY.format(version), True), ("-", True), (h.OPEN, True), (h.QUIT, True)]


def wait_for_port(port):
    def listening():
        with socket.socket() as s:
            s.settimeout(1)
            return s.connect_ex(("127.0.0.1", port)) == 0
    wait_until(listening, h.STEP_TIMEOUT_S, what=f"a server on port {port}")


class BadInput(h.UpdateTestCase):
    def setUp(self):
        super().setUp()
        self.web = self.session.path("plain-http")
        os.makedirs(self.web)
        h.set_feed(204)
        self.program = h.start(self.session, binary=h.short_interval_binary())
        h.wait_for_handover(self.session, self.program)
        self.tray = h.tray_item(self.session, self.program)

    # --- the cases' ingredients ------------------------------------------------

    def signed(self, payload=None):
        """A correctly signed 1.4.2 (the stand-in installer, or `payload` bytes); its document."""
        path = self.installers.script()
        if payload is not None:
            with open(path, "wb") as f:
                f.write(payload)
        return h.publish(path)

    def start_decoy_servers(self, document):
        """The plain-HTTP server (the document's installer, and a feed pointing
        at it) and the stand-in with a certificate for another name."""
        name = h.file_name(document)
        shutil.copy(h.file_answer(name)["file"], os.path.join(self.web, name))
        with open(os.path.join(self.web, "latest.json"), "w", encoding="utf-8") as f:
            json.dump(document, f)
        self.http = self.session.start_daemon(
            "plain-http", [h.PYTHON, "-m", "http.server", "80", "--bind", "127.0.0.1", "--directory", self.web])
        cert, key = h.certificate_for(OTHER_NAME, self.session.tmp_dir)
        self.other_cert = (cert, key)
        self.session.start_daemon("standin-other-name", [
            h.PYTHON, STANDIN, "--cert", cert, "--key", key, "--state", os.environ["STANDIN_STATE"],
            "--log", os.environ["STANDIN_LOG"], "--app-host", APP, "--port", str(OTHER_PORT)])
        wait_for_port(80)
        wait_for_port(OTHER_PORT)
        # The other certificate is trusted; only its name is wrong for the client.
        subprocess.run(["curl", "-sS", "-o", "/dev/null", "--resolve", f"{OTHER_NAME}:{OTHER_PORT}:127.0.0.1",
                        f"https://{OTHER_NAME}:{OTHER_PORT}/"], check=True, timeout=30)

    def plain_http_requests(self):
        with open(self.session.path("logs", "plain-http.log"), encoding="utf-8", errors="replace") as f:
            return [line for line in f if '"GET ' in line]

    # --- one case ----------------------------------------------------------------------

    def choose_entry(self, expected_titles, downloaded, timeout=h.STEP_TIMEOUT_S):
        """Chooses the tray entry; waits for the flow's one notification and the
        entries' return; nothing ran, nothing was left, nothing else said."""
        mark, notes = h.log_mark(), len(self.session.notifications.notifications())
        folders = h.update_folders(self.session)
        self.tray.click(h.ENTRY.format("1.4.2"))

        def running_and(condition):
            def check():
                self.program.assert_running()
                try:
                    return condition()
                except dbus.exceptions.DBusException:
                    return None  # gone meanwhile? The next look says why.
            return check
        wait_until(running_and(lambda: h.summaries(self.session, notes)), h.STEP_TIMEOUT_S,
                   what="the flow's notification")
        wait_until(running_and(lambda: h.top_of_tray_menu(self.tray) == restored()), timeout,
                   what="the update entry to come back")
        self.assertEqual(h.summaries(self.session, notes), expected_titles)
        self.assertEqual(self.installers.runs(), [])
        self.assertEqual(h.update_folders(self.session), folders)
        self.assertEqual(bool(h.file_requests(mark)), downloaded)
        self.assertEqual(self.plain_http_requests(), [])

    def failed_check(self):
        self.choose_entry([h.FAILED_TITLE], downloaded=False)

    def failed_installation(self, downloaded=True, timeout=h.STEP_TIMEOUT_S):
        self.choose_entry([h.INSTALLING_TITLE], downloaded=downloaded, timeout=timeout)

    def with_url(self, url):
        """The good document, its installer fetched from `url`."""
        entry = self.good["platforms"][h.PLATFORM]
        return dict(self.good, platforms={h.PLATFORM: dict(entry, url=url)})

    def with_signature_line(self, change):
        """The good document with its signature line's bytes changed by `change`."""
        lines = h.signature_file(self.good)
        raw = change(base64.b64decode(lines[1]))
        return h.with_signature(self.good, [lines[0], base64.b64encode(raw).decode(), *lines[2:]])

    def zip_of(self, entry_name):
        """A zip holding the stand-in installer under `entry_name`."""
        with open(self.installers.script(), "rb") as f:
            script = f.read()
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w") as archive:
            archive.writestr(zipfile.ZipInfo(entry_name), script)
        return buffer.getvalue()

    # --- the cases ---------------------------------------------------------------------

    def feed_of_100_mb(self):
        # A sound document, were it read to its end.
        huge = self.session.path("huge.json")
        with open(huge, "w", encoding="ascii") as f:
            f.write(json.dumps(self.good)[:-1] + ', "notes": "')
            f.write("x" * (100 * 2**20))
            f.write('"}')
        h.set_feed({"file": huge, "content_type": "application/json"})
        self.failed_check()

    def deeply_nested_feed(self):
        depth = 100_000
        h.set_feed({"body": json.dumps(self.good)[:-1] + ', "extra": ' + "[" * depth + "]" * depth + "}",
                    "content_type": "application/json"})
        self.failed_check()

    def feed_redirected_to_http(self):
        h.set_feed({"status": 302, "headers": {"Location": f"http://{APP}/latest.json"}})
        self.failed_check()

    def feed_with_certificate_for_another_name(self):
        h.set_feed(self.good)
        h.standin_with_certificate("stop")
        try:
            h.standin_with_certificate("start", *self.other_cert)
            self.failed_check()
        finally:
            h.standin_with_certificate("stop")
            h.standin_with_certificate("start")

    def signature_of_the_wrong_length(self):
        h.set_feed(self.with_signature_line(lambda raw: raw[:-1]))
        self.failed_installation()

    def signature_with_another_key_id(self):
        h.set_feed(self.with_signature_line(lambda raw: raw[:2] + bytes(b ^ 0xFF for b in raw[2:10]) + raw[10:]))
        self.failed_installation()

    def truncated_download(self):
        h.set_file("afgekapt", dict(h.file_answer(h.file_name(self.good)), cut_after="half"))
        h.set_feed(self.with_url(f"https://{APP}/updater/files/afgekapt"))
        self.failed_installation()

    def trickling_download(self):
        # 8 bytes a second: the installer would take minutes to arrive. The
        # download gives up after a minute below the minimum rate.
        h.set_file("druppel", dict(h.file_answer(h.file_name(self.good)), chunk_bytes=8, chunk_delay_s=1))
        h.set_feed(self.with_url(f"https://{APP}/updater/files/druppel"))
        self.failed_installation(timeout=TRICKLE_TIMEOUT_S)

    def download_redirected_to_http(self):
        h.set_file("omleiding", {"status": 302, "headers": {"Location": f"http://{APP}/{h.file_name(self.good)}"}})
        h.set_feed(self.with_url(f"https://{APP}/updater/files/omleiding"))
        self.failed_installation()

    def download_with_certificate_for_another_name(self):
        h.set_feed(self.with_url(f"https://{APP}:{OTHER_PORT}/updater/files/{h.file_name(self.good)}"))
        self.failed_installation(downloaded=False)

    def zip_entry_leaving_its_folder(self):
        h.set_feed(self.signed(self.zip_of("../crewdesk-installer.run")))
        self.failed_installation()

    def sound_zip_installs(self):
        h.set_feed(self.signed(self.zip_of("crewdesk-1.4.2.run")))
        self.tray.click(h.ENTRY.format("1.4.2"))
        self.assertEqual(self.program.wait(h.EXIT_TIMEOUT_S), 0)
        self.assertEqual(self.installers.wait_for_run().args, h.HANDOVER_ARGS)

    CASES = [
        ("a feed of 100 MB", feed_of_100_mb),
        ("deeply nested JSON", deeply_nested_feed),
        ("a feed redirected to http:", feed_redirected_to_http),
        ("a feed served with a certificate for another name", feed_with_certificate_for_another_name),
        ("a signature of the wrong length", signature_of_the_wrong_length),
        ("a signature whose key id does not match", signature_with_another_key_id),
        ("a truncated download", truncated_download),
        ("a download trickling in at a few bytes a second", trickling_download),
        ("a download redirected to http:", download_redirected_to_http),
        ("a download served with a certificate for another name", download_with_certificate_for_another_name),
        ("a zip whose entry leaves its folder", zip_entry_leaving_its_folder),
        ("a sound zip installs", sound_zip_installs),  # last: it ends the program
    ]

    def test_bad_answers_end_as_a_failed_check_or_installation(self):
        self.good = self.signed()
        wait_until(lambda: h.NEW_VERSION_TITLE.format("1.4.2") in h.summaries(self.session), ANNOUNCE_TIMEOUT_S,
                   what="1.4.2 to be announced")
        wait_until(lambda: h.top_of_tray_menu(self.tray) == restored(), h.STEP_TIMEOUT_S, what="the update entry")
        self.start_decoy_servers(self.good)
        for name, case in self.CASES:
            with self.subTest(name):
                case(self)


if __name__ == "__main__":
    started = time.monotonic()
    try:
        unittest.main(verbosity=2)
    finally:
        print(f"e2e_update_bad_input: {time.monotonic() - started:.1f} s", file=sys.stderr)
