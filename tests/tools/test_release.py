#!/usr/bin/python3
"""The publisher's tool (tools/release/publiceer.py): from a build tree it
makes the installer, signs it prehashed with a comment naming version and
file, and writes latest.json only after the client's own reader and verifier
(crewdesk-feedcontrole, built from the client's sources with the build's key)
have accepted the result. The checker itself refuses each way a release can
be wrong.

    CREWDESK_BUILD_DIR=build/ci test_release.py
"""

import base64
import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("CREWDESK_BUILD_DIR", SOURCE / "build" / "ci"))
PUBLICEER = SOURCE / "tools" / "release" / "publiceer.py"
CHECKER = BUILD / "tools" / "release" / "crewdesk-feedcontrole"
KEY = BUILD / "devkey" / "crewdesk.key"


def run(argv, **kwargs):
    return subprocess.run([str(a) for a in argv], capture_output=True, text=True, check=False,
                          stdin=subprocess.DEVNULL, timeout=300, **kwargs)


def version():
    text = (BUILD / "CMakeCache.txt").read_text(encoding="utf-8")
    return re.search(r"^CREWDESK_VERSION:[A-Z]+=(.*)$", text, re.MULTILINE).group(1)


class Publisher(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not KEY.is_file():
            raise unittest.SkipTest("the build was given a public key: no development secret key to sign with")
        cls.work = Path(tempfile.mkdtemp(prefix="crewdesk-release-"))
        cls.out = cls.work / "release"
        cls.version = version()
        cls.result = run([sys.executable, PUBLICEER, "--build", BUILD, "--secret-key", KEY, "--out", cls.out,
                          "--notes", "Nieuw: alles", "--fallback"])
        cls.name = f"crewdesk-{cls.version}-linux-x86_64.run"
        cls.installer = cls.out / cls.name

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def feed(self):
        return json.loads((self.out / "latest.json").read_text(encoding="utf-8"))

    def check(self, feed, installer=None):
        path = self.work / "proef.json"
        path.write_text(json.dumps(feed), encoding="utf-8")
        return run([CHECKER, path, installer or self.installer])

    def test_it_writes_a_feed_the_client_accepts(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        self.assertIn(f"ok: version {self.version}", self.result.stdout)
        feed = self.feed()
        self.assertEqual(feed["version"], self.version)
        self.assertEqual(feed["notes"], "Nieuw: alles")
        published = datetime.datetime.strptime(feed["pub_date"], "%Y-%m-%dT%H:%M:%SZ")
        self.assertLess(abs((datetime.datetime.utcnow() - published).total_seconds()), 600)
        self.assertEqual(sorted(feed["platforms"]), ["linux-x86_64", "linux-x86_64-run"])
        entry = feed["platforms"]["linux-x86_64-run"]
        self.assertEqual(entry["url"], f"https://crewdesk.test/updater/files/{self.name}")
        self.assertEqual(entry, feed["platforms"]["linux-x86_64"])
        lines = base64.b64decode(entry["signature"]).decode().splitlines()
        self.assertEqual(lines[2], f"trusted comment: version:{self.version} file:{self.name}")
        self.assertEqual(base64.b64decode(lines[1])[:2], b"ED", "prehashed")
        self.assertEqual((self.out / f"{self.name}.minisig").read_text().splitlines(), lines)
        self.assertTrue(os.access(self.installer, os.X_OK))
        self.assertFalse((self.out / "latest.json.unchecked").exists())

    def test_the_checker_refuses_every_way_a_release_can_be_wrong(self):
        feed = self.feed()
        entry = feed["platforms"]["linux-x86_64-run"]
        other_public = self.work / "ander.pub"
        other_secret = self.work / "ander.key"
        run(["minisign", "-G", "-W", "-f", "-p", other_public, "-s", other_secret])
        changed = self.work / self.name
        changed.parent.mkdir(exist_ok=True)
        changed.write_bytes(self.installer.read_bytes() + b"\n")

        def signed(comment, legacy=False, key=other_secret, file=None):
            target = file or self.installer
            signature = self.work / "proef.minisig"
            run(["minisign", "-S", "-s", key, "-m", target, "-x", signature, "-t", comment] + (["-l"] if legacy else []))
            return base64.b64encode(signature.read_bytes()).decode()

        def with_entry(**changes):
            copy = json.loads(json.dumps(feed))
            copy["platforms"] = {"linux-x86_64-run": dict(entry, **changes)}
            return copy

        cases = [
            ("offered as another version", dict(feed, version="9.9.9"), None, "does not name version 9.9.9"),
            ("an entry pointing elsewhere", with_entry(url="https://crewdesk.test/updater/files/ander.run"), None,
             "points to"),
            ("a plain http address", with_entry(url=f"http://crewdesk.test/updater/files/{self.name}"), None,
             "does not accept this feed"),
            ("no Linux entry", dict(feed, platforms={"windows-x86_64": entry}), None, "does not accept this feed"),
            ("not a feed", {"versie": "1.4.2"}, None, "does not accept this feed"),
            ("the installer changed after signing", feed, changed, "does not verify"),
            ("signed with another key", with_entry(signature=signed(f"version:{self.version} file:{self.name}")),
             None, "another key"),
            ("signed without prehashing",
             with_entry(signature=signed(f"version:{self.version} file:{self.name}", legacy=True, key=KEY)), None,
             "without prehashing"),
            ("a comment naming no version", with_entry(signature=signed(f"file:{self.name}", key=KEY)), None,
             "binds nothing"),
        ]
        for name, document, installer, message in cases:
            with self.subTest(name):
                result = self.check(document, installer)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(message, result.stderr)
        self.assertEqual(self.check(feed).returncode, 0, "the tool's own output passes")

    def test_it_writes_no_feed_when_the_client_would_refuse_the_release(self):
        _public, secret = self.work / "derde.pub", self.work / "derde.key"
        run(["minisign", "-G", "-W", "-f", "-p", _public, "-s", secret])
        out = self.work / "wrong-key"
        result = run([sys.executable, PUBLICEER, "--build", BUILD, "--secret-key", secret, "--out", out])
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("signed with another key", result.stderr)
        self.assertFalse((out / "latest.json").exists())


if __name__ == "__main__":
    unittest.main(verbosity=2)
