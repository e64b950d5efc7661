#!/usr/bin/python3
"""What a program inside tools/sandbox/run-in-sandbox.sh finds: the names,
the network, the CA bundle, and a stand-in the test can stop and start.
The class ServerDown expects the sandbox to be started with --no-standin."""

import os
import socket
import subprocess
import unittest
from pathlib import Path

from sandbox_client import APP, SandboxTest, curl

APP_HOST = os.environ.get("STANDIN_APP_HOST", "crewdesk.test")
NAMES = [APP_HOST, "sub." + APP_HOST, "login.crewdesk-idp.test", "stap2.crewdesk-idp.test", "elders.example.test"]
BUNDLE = Path("/etc/ssl/certs/ca-certificates.crt")


def ctl(*arguments):
    return subprocess.run([os.environ["STANDIN_CTL"], *arguments], capture_output=True, text=True, timeout=30)


class Namespace(SandboxTest):
    def test_the_names_resolve_to_loopback_and_nothing_else_resolves(self):
        for name in NAMES:
            with self.subTest(name=name):
                addresses = {info[4][0] for info in socket.getaddrinfo(name, 443, proto=socket.IPPROTO_TCP)}
                self.assertEqual(addresses, {"127.0.0.1"})
        with self.assertRaises(socket.gaierror):
            socket.getaddrinfo("example.com", 443)

    def test_names_resolve_also_when_asked_per_address_family(self):
        # How GLib (and so WebKit) asks: one family at a time, AI_ADDRCONFIG.
        addresses = socket.getaddrinfo(APP_HOST, 443, family=socket.AF_INET, flags=socket.AI_ADDRCONFIG,
                                       proto=socket.IPPROTO_TCP)
        self.assertEqual({info[4][0] for info in addresses}, {"127.0.0.1"})

    def test_only_loopback_exists(self):
        links = subprocess.run(["ip", "-o", "link"], capture_output=True, text=True, check=True,
                               env={**os.environ, "PATH": os.environ["PATH"] + ":/usr/sbin:/sbin"}).stdout
        self.assertEqual([line.split(":")[1].strip() for line in links.splitlines()], ["lo"])
        with self.assertRaises(OSError):
            socket.create_connection(("192.0.2.1", 443), timeout=5)

    def test_the_ca_bundle_is_the_system_store_plus_the_test_ca(self):
        bundle = BUNDLE.read_text()
        test_ca = Path(os.environ["STANDIN_CA"]).read_text()
        self.assertTrue(bundle.endswith(test_ca))
        self.assertGreater(bundle.count("BEGIN CERTIFICATE"), 1)
        self.assertNotIn("PRIVATE KEY", bundle)

    def test_the_exported_paths_exist(self):
        for name in ("STANDIN_DIR", "STANDIN_CA", "STANDIN_CERT", "STANDIN_KEY", "STANDIN_STATE"):
            with self.subTest(name=name):
                self.assertTrue(Path(os.environ[name]).exists(), os.environ[name])
        self.assertTrue(os.access(os.environ["STANDIN_CTL"], os.X_OK))
        self.assertEqual(os.environ["STANDIN_PORTS"], "443 8443")


class ServerDown(SandboxTest):
    def test_the_test_stops_and_starts_the_server(self):
        self.assertEqual(os.environ.get("STANDIN_PID", ""), "")
        self.assertNotEqual(ctl("status").returncode, 0)
        self.assertEqual(curl(APP + "/api/health").exit_code, 7)    # connection refused

        for _ in range(2):                                       # the ports are free again at once
            started = ctl("start")
            self.assertEqual(started.returncode, 0, started.stderr)
            self.assertEqual(ctl("status").stdout, started.stdout)
            self.assertEqual(curl(APP + "/api/health").status, 200)
            self.assertEqual(curl(APP + ":8443/api/health").status, 200)
            self.assertNotEqual(ctl("start").returncode, 0, "a second stand-in was started")
            self.assertEqual(ctl("stop").returncode, 0)
            self.assertEqual(curl(APP + "/api/health").exit_code, 7)
        self.assertEqual(ctl("stop").returncode, 0, "stopping a stopped stand-in is not an error")


if __name__ == "__main__":
    unittest.main()
