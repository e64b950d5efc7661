#!/usr/bin/python3
"""The per-user installer (kind "run") and its uninstaller on their own, in
fresh home folders, without a desktop: what they write where, and that bad
input (a damaged file, an unknown argument, a data folder a desktop entry
cannot name) changes nothing and says why. The update through the client is
the e2e test e2e_install_loop.

    CREWDESK_BUILD_DIR=build/ci test_installer.py
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("CREWDESK_BUILD_DIR", SOURCE / "build" / "ci"))
sys.path.insert(0, str(SOURCE / "tools" / "release"))
sys.dont_write_bytecode = True

from maak_installer import maak_installer  # noqa: E402

APP_ID = "com.pelmora.crewdesk"


class Home:
    """A fresh home folder and the environment of a user living in it."""

    def __init__(self, base, name, **env):
        self.home = Path(base) / name
        self.home.mkdir()
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.home), **env}
        self.data = Path(env.get("XDG_DATA_HOME", "")) if env.get("XDG_DATA_HOME", "").startswith("/") \
            else self.home / ".local" / "share"
        self.root = self.data / APP_ID / "install"
        self.log = self.home / ".local" / "state" / APP_ID / "installer.log"

    def run(self, program, *args):
        return subprocess.run([str(program), *args], env=self.env, capture_output=True, text=True, timeout=300,
                              check=False, stdin=subprocess.DEVNULL)

    def current(self):
        return os.readlink(self.root / "current") if (self.root / "current").is_symlink() else None

    def versions(self):
        return sorted(os.listdir(self.root / "versions")) if (self.root / "versions").is_dir() else []

    def files(self):
        return sorted(str(p.relative_to(self.home)) for p in self.home.rglob("*") if not p.is_dir())


class Installer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="crewdesk-installer-"))
        cls.installer, cls.version, _app_id = maak_installer(BUILD, cls.work / "crewdesk.run")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def home(self, name, **env):
        return Home(self.work, name, **env)

    def test_run_without_arguments_it_installs_and_says_what_it_did(self):
        h = self.home("fresh")
        result = h.run(self.installer)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"Pelmora Crewdesk {self.version} is installed", result.stdout)
        self.assertIn(str(h.root / "uninstall"), result.stdout)
        self.assertEqual(h.current(), f"versions/{self.version}")
        program = h.root / "current" / "bin" / "crewdesk"
        self.assertTrue(os.access(program, os.X_OK))
        entry = (h.data / "applications" / f"{APP_ID}.desktop").read_text(encoding="utf-8")
        self.assertIn(f'\nExec="{program}"\n', entry)
        self.assertIn(f"\nTryExec={program}\n", entry)
        for size in ("32x32", "128x128", "128x128@2", "256x256"):
            self.assertTrue((h.data / "icons" / "hicolor" / size / "apps" / f"{APP_ID}.png").is_file(), size)
        self.assertRegex(h.log.read_text(encoding="utf-8"), rf"installation of {re.escape(self.version)} done")

    def test_installing_the_same_version_again_switches_to_a_fresh_copy_and_keeps_one(self):
        h = self.home("again")
        self.assertEqual(h.run(self.installer).returncode, 0)
        again = h.run(self.installer, "/S")
        self.assertEqual((again.returncode, again.stdout), (0, ""))
        self.assertNotEqual(h.current(), f"versions/{self.version}")
        self.assertEqual(["versions/" + v for v in h.versions()], [h.current()])
        self.assertTrue(os.access(h.root / "current" / "bin" / "crewdesk", os.X_OK))

    def test_bad_input_changes_nothing_and_says_why(self):
        damaged = self.work / "damaged.run"
        data = self.installer.read_bytes()
        damaged.write_bytes(data[:-4096])
        damaged.chmod(0o755)
        unnameable = self.work / "da$ta"
        cases = [
            ("a damaged installer file", {}, damaged, (), 1, "damaged"),
            ("an unknown argument", {}, self.installer, ("/X",), 2, "unknown argument '/X'"),
            ("a data folder the desktop entry cannot name", {"XDG_DATA_HOME": str(unnameable)},
             self.installer, (), 1, "characters a desktop entry cannot name"),
        ]
        for name, env, program, args, code, message in cases:
            with self.subTest(name):
                h = self.home(name.replace(" ", "-"))
                self.assertEqual(h.run(self.installer).returncode, 0)
                before = (h.current(), h.versions(), h.files())
                h.env.update(env)
                result = h.run(program, *args)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                self.assertIn(message, result.stderr)
                after = (h.current(), h.versions(), [f for f in h.files() if not f.endswith("installer.log")])
                self.assertEqual(after, (before[0], before[1], [f for f in before[2] if not f.endswith("installer.log")]))
                self.assertEqual(list(unnameable.rglob("*")) if unnameable.exists() else [], [])

    def test_a_relative_data_folder_is_ignored(self):
        h = self.home("relative", XDG_DATA_HOME="relative/share")
        self.assertEqual(h.run(self.installer).returncode, 0)
        self.assertEqual(h.root, h.home / ".local" / "share" / APP_ID / "install")
        self.assertEqual(h.current(), f"versions/{self.version}")

    def test_the_uninstaller_waits_for_the_program_to_end_and_keeps_the_users_data(self):
        h = self.home("uninstall")
        self.assertEqual(h.run(self.installer).returncode, 0)
        user_data = [h.home / ".config" / APP_ID / "vensterstand.json", h.data / APP_ID / "webkit" / "cookies.sqlite",
                     h.home / "Downloads" / "rooster.pdf"]
        for path in user_data:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(b"van de gebruiker")
        # A program running from the installed tree (a copy of sleep stands in for it).
        running = h.root / "current" / "bin" / "bezig"
        shutil.copy2("/bin/sleep", running)
        process = subprocess.Popen([str(running), "60"])
        self.addCleanup(process.kill)
        time.sleep(0.2)
        refused = h.run(h.root / "uninstall")
        self.assertEqual(refused.returncode, 1)
        self.assertIn("quit it first", refused.stderr)
        self.assertEqual(h.current(), f"versions/{self.version}")
        process.kill()
        process.wait()

        removed = h.run(h.root / "uninstall")
        self.assertEqual(removed.returncode, 0, removed.stderr)
        self.assertIn("Your settings, web data and downloads are kept", removed.stdout)
        self.assertFalse(h.root.exists())
        left = [f for f in h.files() if "crewdesk" in f.lower() and not f.endswith("installer.log")]
        self.assertEqual(sorted(left), sorted(str(p.relative_to(h.home)) for p in user_data
                                              if APP_ID in str(p)))
        for path in user_data:
            self.assertEqual(path.read_bytes(), b"van de gebruiker", path)


if __name__ == "__main__":
    unittest.main(verbosity=2)
