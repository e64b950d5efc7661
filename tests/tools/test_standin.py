#!/usr/bin/python3
"""The local workspace stand-in as clients see it, with normal certificate
checks. Runs inside tools/sandbox/run-in-sandbox.sh; give a class name to run
one group (CTest runs each group as its own test)."""

import base64
import html
import http.client
import json
import os
import re
import shutil
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse
import urllib.request
import warnings
from pathlib import Path

from sandbox_client import APP, SandboxTest, curl, log_entries, write_state

APP_HOST = os.environ.get("STANDIN_APP_HOST", "crewdesk.test")
NAMES = [APP_HOST, "sub." + APP_HOST, "login.crewdesk-idp.test", "stap2.crewdesk-idp.test", "elders.example.test"]
TOOLS = Path(__file__).resolve().parents[2] / "tools" / "standin"
SITE = TOOLS / "site"
FEED_PATHS = ["/updater/linux-x86_64/latest.json", "/updater/windows-x86_64/latest.json"]
DOCUMENT = {"version": "1.4.2", "pub_date": "2025-06-01T12:00:00Z",
            "platforms": {"linux-x86_64": {"url": APP + "/updater/files/crewdesk-1.4.2.run", "signature": "c2ln"}}}
# What marks a URL as part of a sign-on: the second step of the round trip must carry none.
SIGN_ON_QUERY_MARKERS = ("client_id=", "samlrequest=", "redirect_uri=", "response_type=", "sso=", "saml=")
SIGN_ON_PATH_MARKERS = ("saml", "oauth", "openid")


def has_sign_on_marker(url):
    parts = urllib.parse.urlsplit(url)
    return (any(m in parts.query.lower() for m in SIGN_ON_QUERY_MARKERS)
            or any(m in parts.path.lower() for m in SIGN_ON_PATH_MARKERS))


def tls_connection(host=APP_HOST, port=443):
    raw = socket.create_connection(("127.0.0.1", port), timeout=10)
    return ssl.create_default_context().wrap_socket(raw, server_hostname=host)


def standin_threads():
    pid = Path(os.environ["STANDIN_DIR"], "standin.pid").read_text().strip()
    status = Path(f"/proc/{pid}/status").read_text()
    return int(re.search(r"^Threads:\s+(\d+)", status, re.M).group(1))


def wait_until(condition, seconds=10):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def page_title(body):
    found = re.search(rb"<title>(.*?)</title>", body, re.S)
    return html.unescape(found.group(1).decode()) if found else None


def links(body):
    return [html.unescape(h) for h in re.findall(r'href="([^"]*)"', body.decode())]


class Trust(SandboxTest):
    def test_every_name_answers_on_every_port_with_a_trusted_certificate(self):
        for name in NAMES:
            for port in os.environ["STANDIN_PORTS"].split():
                with self.subTest(name=name, port=port):
                    result = curl(f"https://{name}:{port}/brug")
                    self.assertEqual((result.exit_code, result.status), (0, 200), result)

    def test_health_answers_ok(self):
        result = curl(APP + "/api/health?t=1750000000000")
        self.assertEqual(result.status, 200, result)
        self.assertEqual(json.loads(result.body), {"ok": True})
        self.assertEqual(result.headers["content-type"], "application/json")

    def test_a_name_the_certificate_does_not_carry_is_refused(self):
        result = curl("https://other.test/api/health", "--resolve", "other.test:443:127.0.0.1")
        self.assertEqual(result.exit_code, 60, result)   # peer certificate cannot be authenticated

    def test_openssl_clients_trust_it_through_the_system_store(self):
        with urllib.request.urlopen(APP + "/api/health", timeout=10) as answer:
            self.assertEqual(answer.status, 200)

    def test_gnutls_clients_trust_it_through_the_system_store(self):
        # WebKitGTK reaches the network through GIO and GnuTLS.
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", ImportWarning)
                import gi
                gi.require_version("Gio", "2.0")
                from gi.repository import Gio, GLib
        except (ImportError, ValueError):
            self.skipTest("python3-gi is not installed")
        client = Gio.SocketClient.new()
        client.set_tls(True)
        connection = client.connect_to_host(APP_HOST, 443, None)
        request = f"GET /api/health HTTP/1.0\r\nHost: {APP_HOST}\r\n\r\n".encode()
        connection.get_output_stream().write_all(request, None)
        answer = connection.get_input_stream().read_bytes(4096, None).get_data()
        self.assertTrue(answer.startswith(b"HTTP/1.0 200") or answer.startswith(b"HTTP/1.1 200"), answer)
        connection.close(None)
        with self.assertRaises(GLib.Error):     # not a name on the certificate
            client.connect_to_host("127.0.0.1", 443, None)


class Feed(SandboxTest):
    def test_the_feed_follows_the_state_file(self):
        cases = [
            ({}, 204, None),
            ({"feed": 204}, 204, None),
            ({"feed": 404}, 404, None),
            ({"feed": "500"}, 500, None),
            ({"feed": {"json": DOCUMENT}}, 200, DOCUMENT),
            ({"feed": {"body": "<html>kapot"}}, 200, b"<html>kapot"),
            ({"feed": {"status": 200, "body": "{\"version\": "}}, 200, b"{\"version\": "),
        ]
        for path in FEED_PATHS:
            for state, status, body in cases:
                with self.subTest(path=path, state=state):
                    write_state(state)
                    result = curl(APP + path)
                    self.assertEqual((result.exit_code, result.status), (0, status), result)
                    if isinstance(body, dict):
                        self.assertEqual(json.loads(result.body), body)
                    else:
                        self.assertEqual(result.body, body or b"")

    def test_each_platform_can_get_its_own_answer(self):
        write_state({"feed": 404, "feeds": {"windows-x86_64": {"json": DOCUMENT}}})
        self.assertEqual(curl(APP + "/updater/linux-x86_64/latest.json").status, 404)
        self.assertEqual(json.loads(curl(APP + "/updater/windows-x86_64/latest.json").body), DOCUMENT)
        self.assertEqual(curl(APP + "/updater/darwin-aarch64/latest.json").status, 404)

    def test_a_silent_feed_takes_the_request_and_never_answers(self):
        write_state({"feed": "silent"})
        result = curl(APP + FEED_PATHS[0], max_time=2)
        self.assertEqual((result.exit_code, result.status), (28, 0), result)   # the client's time limit
        self.assertEqual([e["path"] for e in log_entries()], [FEED_PATHS[0]])
        self.assertEqual(curl(APP + "/api/health").status, 200)

    def test_a_slow_feed_answers_after_its_delay(self):
        write_state({"feed": {"delay_s": 1.5, "json": DOCUMENT}})
        self.assertEqual(curl(APP + FEED_PATHS[0], max_time=0.5).exit_code, 28)
        result = curl(APP + FEED_PATHS[0])
        self.assertEqual((result.status, json.loads(result.body)), (200, DOCUMENT))

    def test_the_request_log_keeps_one_line_per_feed_request(self):
        curl(APP + FEED_PATHS[0], "-H", "Accept: application/json", "-A", "crewdesk-updater/1.4.1")
        curl(APP + ":8443" + FEED_PATHS[1])
        feed = [e for e in log_entries() if e["path"] in FEED_PATHS]
        self.assertEqual([(e["host"], e["port"], e["path"]) for e in feed],
                         [(APP_HOST, 443, FEED_PATHS[0]), (APP_HOST, 8443, FEED_PATHS[1])])
        self.assertEqual(feed[0]["headers"]["accept"], "application/json")
        self.assertEqual(feed[0]["headers"]["user-agent"], "crewdesk-updater/1.4.1")

    def test_health_modes(self):
        for state, exit_code, status in [({"health": "ok"}, 0, 200), ({"health": 500}, 0, 500),
                                         ({"health": "silent"}, 28, 0)]:
            with self.subTest(state=state):
                write_state(state)
                result = curl(APP + "/api/health", max_time=2)
                self.assertEqual((result.exit_code, result.status), (exit_code, status), result)


class Downloads(SandboxTest):
    def test_the_announced_file_name_is_the_one_asked_for(self):
        cases = [
            ("/download/rapport.pdf", "attachment; filename=\"rapport.pdf\"; filename*=UTF-8''rapport.pdf"),
            ("/Download/rapport.pdf", "attachment; filename=\"rapport.pdf\"; filename*=UTF-8''rapport.pdf"),
            ("/download/x.xlsx?as=rooster%3A%20week%2012*.xlsx",
             "attachment; filename=\"rooster: week 12*.xlsx\"; filename*=UTF-8''rooster%3A%20week%2012%2A.xlsx"),
            ("/download/x?as=%C3%A9t%C3%A9.txt", "attachment; filename=\"__t__.txt\"; filename*=UTF-8''%C3%A9t%C3%A9.txt"),
            ("/download/x?as=%FF%22%5C.bin", "attachment; filename=\"___.bin\"; filename*=UTF-8''%FF%22%5C.bin"),
            ("/download/a%2Fb.pdf", "attachment; filename=\"a/b.pdf\"; filename*=UTF-8''a%2Fb.pdf"),
            ("/download/", "attachment"),
            ("/download/week%2012.csv?disposition=", None),
            ("/download/x?disposition=inline%3B%20filename%3D%22x.pdf%22", "inline; filename=\"x.pdf\""),
        ]
        for path, disposition in cases:
            with self.subTest(path=path):
                result = curl(APP + path)
                self.assertEqual(result.status, 200, result)
                self.assertEqual(result.headers.get("content-disposition"), disposition)

    def test_the_content_fits_the_kind_of_file(self):
        pdf = curl(APP + "/download/rapport.pdf")
        self.assertEqual(pdf.headers["content-type"], "application/pdf")
        self.assertTrue(pdf.body.startswith(b"%PDF-1.4\n") and pdf.body.endswith(b"%%EOF\n"))
        xref = int(re.search(rb"startxref\n(\d+)\n", pdf.body).group(1))
        self.assertTrue(pdf.body[xref:].startswith(b"xref\n"), "the PDF's cross-reference offset is wrong")

        script = curl(APP + "/download/installeer.sh")
        self.assertEqual(script.headers["content-type"], "application/x-sh")
        self.assertTrue(script.body.startswith(b"#!/bin/sh\n"))

        sized = curl(APP + "/download/groot.bin?size=1000&type=application/zip")
        self.assertEqual((len(sized.body), sized.headers["content-type"]), (1000, "application/zip"))

    def test_a_cut_download_stops_half_way(self):
        result = curl(APP + "/download/groot.bin?size=100000&cut=half")
        self.assertEqual(result.exit_code, 18, result)    # partial file
        self.assertEqual((result.headers["content-length"], len(result.body)), ("100000", 50000))

        with tls_connection() as connection:
            client = http.client.HTTPConnection(APP_HOST)
            client.sock = connection
            client.request("GET", "/download/groot.bin?size=100000&cut=40000")
            with self.assertRaises(http.client.IncompleteRead) as cut:
                client.getresponse().read()
            self.assertEqual(len(cut.exception.partial), 40000)
        self.assertEqual(curl(APP + "/api/health").status, 200)


class Answers(SandboxTest):
    def test_routes_replace_any_answer(self):
        write_state({"routes": {"/api/health": 503,
                                "elders.example.test/": {"body": "vervangen", "headers": {"X-Proef": "ja"}}}})
        self.assertEqual(curl(APP + "/api/health").status, 503)
        other = curl("https://elders.example.test/")
        self.assertEqual((other.status, other.body, other.headers["x-proef"]), (200, b"vervangen", "ja"))
        self.assertEqual(curl(APP + "/rooster").status, 200)

    def test_installers_come_from_files_the_test_prepared(self):
        folder = Path(tempfile.mkdtemp(dir=os.environ["STANDIN_DIR"]))
        (folder / "installer").write_bytes(b"#!/bin/sh\nexit 0\n\x00\xff")
        (folder / "installer.minisig").write_text("untrusted comment: proef\n")
        write_state({"files": {"crewdesk-1.4.2.run": str(folder / "installer"),
                               "crewdesk-1.4.2.run.minisig": {"file": str(folder / "installer.minisig"),
                                                              "content_type": "text/plain"}}})
        installer = curl(APP + "/updater/files/crewdesk-1.4.2.run")
        self.assertEqual((installer.status, installer.body), (200, b"#!/bin/sh\nexit 0\n\x00\xff"))
        self.assertEqual(installer.headers["content-type"], "application/octet-stream")
        signature = curl(APP + "/updater/files/crewdesk-1.4.2.run.minisig")
        self.assertEqual((signature.body, signature.headers["content-type"]), (b"untrusted comment: proef\n", "text/plain"))
        self.assertEqual(curl(APP + "/updater/files/other").status, 404)

    def test_a_stalled_answer_keeps_the_connection_open(self):
        write_state({"routes": {"/updater/files/x": {"body": "a" * 1000, "stall_after": 100}}})
        result = curl(APP + "/updater/files/x", max_time=2)
        self.assertEqual((result.exit_code, len(result.body)), (28, 100), result)

    def test_a_trickled_answer_arrives_whole(self):
        write_state({"routes": {"/traag": {"body": "x" * 300, "chunk_bytes": 100, "chunk_delay_s": 0.2}}})
        result = curl(APP + "/traag")
        self.assertEqual((result.exit_code, result.body), (0, b"x" * 300), result)

    def test_a_broken_state_file_is_reported_not_guessed(self):
        cases = [
            ("{niet json", "/api/health"),
            ("[]", "/api/health"),
            ('{"fed": 404}', "/api/health"),
            ('{"feed": {"stauts": 404}}', FEED_PATHS[0]),
            ('{"feed": {"status": 99}}', FEED_PATHS[0]),
            ('{"feed": {"json": 1, "body": "x"}}', FEED_PATHS[0]),
            ('{"feed": {"headers": {"X": "a\\r\\nb"}}}', FEED_PATHS[0]),
            ('{"files": {"x": "/bestaat/niet"}}', "/updater/files/x"),
            ('{"start": "rooster"}', "/"),
        ]
        for text, path in cases:
            with self.subTest(state=text):
                Path(os.environ["STANDIN_STATE"]).write_text(text)
                open(os.environ["STANDIN_LOG"], "w").close()
                result = curl(APP + path)
                self.assertEqual(result.status, 500, result)
                self.assertTrue(any("state_error" in e for e in log_entries()))

    def test_no_state_file_or_an_empty_one_means_the_defaults(self):
        state = Path(os.environ["STANDIN_STATE"])
        for make in (state.unlink, lambda: state.write_text("  \n")):
            make()
            self.assertEqual(curl(APP + "/api/health").status, 200)
            self.assertEqual(curl(APP + FEED_PATHS[0]).status, 204)


class Update(SandboxTest):
    def test_a_published_installer_is_offered_signed_and_served(self):
        if not shutil.which("minisign"):
            self.skipTest("minisign is not installed")
        folder = Path(tempfile.mkdtemp(dir=os.environ["STANDIN_DIR"]))
        subprocess.run(["minisign", "-G", "-W", "-p", str(folder / "k.pub"), "-s", str(folder / "k.key")],
                       check=True, capture_output=True)
        installer = folder / "setup.run"
        installer.write_bytes(b"#!/bin/sh\necho installing \"$@\"\n")
        write_state({"health": 500})
        publish = subprocess.run(
            ["/usr/bin/python3", str(TOOLS / "publish_update.py"), "--state", os.environ["STANDIN_STATE"],
             "--version", "1.4.2", "--installer", str(installer), "--secret-key", str(folder / "k.key"),
             "--app", APP], capture_output=True, text=True)
        self.assertEqual(publish.returncode, 0, publish.stderr)

        document = json.loads(curl(APP + FEED_PATHS[0]).body)
        self.assertEqual(document["version"], "1.4.2")
        entry = document["platforms"]["linux-x86_64"]
        downloaded = folder / "downloaded"
        downloaded.write_bytes(curl(entry["url"]).body)
        (folder / "downloaded.minisig").write_bytes(base64.b64decode(entry["signature"]))
        verify = subprocess.run(["minisign", "-V", "-p", str(folder / "k.pub"), "-m", str(downloaded)],
                                capture_output=True, text=True)
        self.assertEqual(verify.returncode, 0, verify.stdout + verify.stderr)
        self.assertEqual(downloaded.read_bytes(), installer.read_bytes())
        self.assertEqual(curl(APP + "/api/health").status, 500, "the rest of the state was lost")
        self.assertEqual(curl(APP + FEED_PATHS[1]).status, 204, "only the named platform is offered")


class Robustness(SandboxTest):
    def test_clients_that_go_away_do_not_harm_the_server(self):
        write_state({"routes": {"/stil": "silent"}})
        socket.create_connection(("127.0.0.1", 443), timeout=5).close()
        with socket.create_connection(("127.0.0.1", 443), timeout=5) as plain:
            plain.sendall(b"GET / HTTP/1.1\r\nHost: crewdesk.test\r\n\r\n")    # no TLS at all
        with self.assertRaises(ssl.SSLError):
            refusing = ssl.create_default_context(cafile=os.environ["STANDIN_CERT"])  # not the CA
            refusing.wrap_socket(socket.create_connection(("127.0.0.1", 443), timeout=5), server_hostname=APP_HOST)
        with tls_connection() as big:
            big.sendall(f"GET /download/x?size=20000000 HTTP/1.1\r\nHost: {APP_HOST}\r\n\r\n".encode())
            big.recv(1024)
        with tls_connection() as held:
            held.sendall(f"GET /stil HTTP/1.1\r\nHost: {APP_HOST}\r\n\r\n".encode())

        results = [None] * 20

        def fetch(index):
            results[index] = curl(APP + "/api/health").status

        workers = [threading.Thread(target=fetch, args=(i,)) for i in range(len(results))]
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join()
        self.assertEqual(results, [200] * len(results))

    def test_abandoned_silent_requests_do_not_pile_up(self):
        write_state({"routes": {"/stil": "silent"}})
        before = standin_threads()
        held = [tls_connection() for _ in range(5)]
        for connection in held:
            connection.sendall(f"GET /stil HTTP/1.1\r\nHost: {APP_HOST}\r\n\r\n".encode())
        self.assertTrue(wait_until(lambda: standin_threads() >= before + 5), "the requests were not taken")
        for connection in held:
            connection.close()
        self.assertTrue(wait_until(lambda: standin_threads() <= before), "threads stay behind for gone clients")


class Pages(SandboxTest):
    def test_each_host_serves_its_pages(self):
        cases = [
            (APP + "/?source=desktop", "Werkplek"),
            (APP + ":8443/?source=iets", "Werkplek"),
            (APP + "/rooster", "Rooster"),
            (APP + "/bericht", "Bericht"),
            (APP + "/iframe", "Iframe"),
            (APP + "/ingelogd", "Ingelogd"),
            (APP + "/lab?do=open&url=/rooster", "Lab"),
            (APP + "/brug", "Brugproef"),
            (f"https://sub.{APP_HOST}/", "Subdomein"),
            ("https://login.crewdesk-idp.test/authorize?Client_ID=crewdesk", "Crewdesk ID — inloggen"),
            ("https://login.crewdesk-idp.test/SAML2/SSO/Redirect", "Crewdesk ID — inloggen"),
            ("https://stap2.crewdesk-idp.test/confirm", "Crewdesk ID — bevestigen"),
            ("https://elders.example.test/", "Elders — een andere site"),
            ("https://elders.example.test/embed", "Ingesloten"),
            ("https://elders.example.test/brug", "Brugproef"),
            ("https://elders.example.test/lab?do=open&url=/rooster", "Lab"),
        ]
        for url, title in cases:
            with self.subTest(url=url):
                result = curl(url)
                self.assertEqual(result.status, 200, result)
                self.assertEqual(result.headers["content-type"], "text/html; charset=utf-8")
                self.assertEqual(page_title(result.body), title)
                self.assertNotIn(b"{{", result.body)
        for url in (APP + "/bestaat-niet", f"https://sub.{APP_HOST}/rooster", "https://elders.example.test/api/health"):
            with self.subTest(url=url):
                self.assertEqual(curl(url).status, 404)
        self.assertEqual(curl(APP + "/", "-H", "Host: nergens.test").status, 404)

    def test_the_sign_on_round_trip(self):
        start = links(curl(APP + "/?source=desktop").body)
        by_client_id = [u for u in start if "/authorize?" in u and "auto=1" not in u]
        self.assertEqual(by_client_id, [f"https://login.crewdesk-idp.test/authorize?Client_ID=crewdesk"
                                        f"&redirect_uri=https://{APP_HOST}/ingelogd"])
        by_path = [u for u in start if "/SAML2/" in u]
        self.assertEqual(len(by_path), 1)
        self.assertFalse(any(m in urllib.parse.urlsplit(by_path[0]).query.lower() for m in SIGN_ON_QUERY_MARKERS),
                         "the SAML2 variant must be recognised by its path alone")

        for first in (by_client_id[0], by_path[0]):
            with self.subTest(first=first):
                step2 = [u for u in links(curl(first).body) if "stap2" in u]
                self.assertEqual(len(step2), 1)
                self.assertFalse(has_sign_on_marker(step2[0]), step2[0])
                back = [u for u in links(curl(step2[0]).body) if APP_HOST in u]
                self.assertEqual(back, [f"https://{APP_HOST}/ingelogd"])

        automatic = curl(by_client_id[0] + "&auto=1", "-L")
        self.assertEqual(automatic.status, 200)
        self.assertEqual([(e["host"], e["path"]) for e in log_entries() if e["path"] != "/api/meld"][-3:],
                         [("login.crewdesk-idp.test", "/authorize"), ("stap2.crewdesk-idp.test", "/confirm"),
                          (APP_HOST, "/ingelogd")])

    def test_the_application_on_another_port_is_sent_back_there(self):
        start = links(curl(APP + ":8443/?source=desktop").body)
        self.assertIn(f"https://login.crewdesk-idp.test/authorize?Client_ID=crewdesk"
                      f"&redirect_uri=https://{APP_HOST}:8443/ingelogd", start)

    def test_the_start_entry_puts_another_page_at_the_start_address(self):
        write_state({"start": "/lab?do=open&url=/bericht"})
        result = curl(APP + "/?source=desktop")
        self.assertEqual(page_title(result.body), "Lab")
        self.assertIn(b'id="vlak"', result.body)
        self.assertEqual(log_entries()[-1]["query"], "source=desktop")

    def test_pages_report_what_they_saw_to_the_log(self):
        result = curl(APP + "/api/meld?soort=brug&data=%7B%22bereikbaar%22%3Afalse%7D")
        self.assertEqual(result.status, 204)
        self.assertEqual(log_entries()[-1]["meld"], {"soort": "brug", "data": {"bereikbaar": False}})

    def test_page_scripts_parse(self):
        node = shutil.which("node") or shutil.which("nodejs")
        if not node:
            self.skipTest("node is not installed")
        scripts = {str(p): p.read_text() for p in (SITE / "static").glob("*.js")}
        for page in SITE.rglob("*.html"):
            for number, script in enumerate(re.findall(r"<script>(.*?)</script>", page.read_text(), re.S)):
                scripts[f"{page}#{number}"] = script
        for name, script in scripts.items():
            with self.subTest(script=name), tempfile.NamedTemporaryFile("w", suffix=".js") as copy:
                copy.write(script)
                copy.flush()
                check = subprocess.run([node, "--check", copy.name], capture_output=True, text=True)
                self.assertEqual(check.returncode, 0, check.stderr)


if __name__ == "__main__":
    unittest.main()
