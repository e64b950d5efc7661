#!/usr/bin/python3
"""A release's whole life on Linux, end to end: the release under test is
installed with its own per-user installer into a fresh home and started the
way the desktop does; the next release, built from the same tree, is
published with the publisher's tool on the stand-in; at its next start the
installed client installs it, ends, and is then the next release, with its
window state and its sign-in cookie kept and one version left. Along the
way: a genuine release offered by the feed as "9.9.9" is refused, an
installer killed halfway leaves the installed release starting, and the
uninstaller leaves no program files and keeps the user's data.

Runs inside tools/sandbox/run-in-sandbox.sh with the stand-in running.
"""

import json
import os
import shlex
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True

import crewdesk_e2e  # noqa: E402
import e2e_menu_helpers as menu  # noqa: E402
import e2e_ship_helpers as ship  # noqa: E402
import e2e_update_helpers as update  # noqa: E402
from harness import Session, WaitTimeout, wait_until  # noqa: E402

PLACE = (130, 90)    # the main window frame's top-left corner
SIZE = (1100, 700)   # its client area (above the main window's smallest size)
COOKIE = "sessie=aangemeld-7f3a"
SIGNED_IN_PAGE = """<!doctype html>
<html lang="nl"><head><meta charset="utf-8"><title>Aangemeld</title></head>
<body><p>U bent aangemeld.</p></body></html>
"""
QUIT = "Afsluiten"
ARGS = ["--een", "twee drie"]  # arguments of the updating program, handed on to the new one


def feed_and_file(feed_path, installer):
    """Serves the tool's feed document and its installer through the stand-in."""
    with open(feed_path, encoding="utf-8") as f:
        document = json.load(f)
    state = crewdesk_e2e.read_state()
    state.setdefault("feeds", {})[update.PLATFORM] = {"json": document}
    state.setdefault("files", {})[os.path.basename(installer)] = str(installer)
    crewdesk_e2e.write_state(state)
    return document


class ReleaseLoop(unittest.TestCase):
    def setUp(self):
        self.build = ship.build_dir()
        self.next_build = ship.build_dir("CREWDESK_NEXT_BUILD_DIR")
        self.version = ship.cache_value(self.build, "CREWDESK_VERSION")
        self.next_version = ship.cache_value(self.next_build, "CREWDESK_VERSION")
        self.key = update.devkey()
        crewdesk_e2e.write_state({})
        self.session = Session(window_manager=True, tray=True, lang=update.LANG, screen="1600x1200x24").__enter__()
        self.addCleanup(lambda: self.session.close(failed=not self._outcome.success))
        s = self.session
        self.root = os.path.join(s.data_home, ship.APP_ID, "install")
        self.versions = os.path.join(self.root, "versions")
        self.entry = os.path.join(s.data_home, "applications", f"{ship.APP_ID}.desktop")
        self.log_file = os.path.join(s.home, ".local", "state", ship.APP_ID, "installer.log")

    # --- steps --------------------------------------------------------------

    def current(self):
        return os.readlink(os.path.join(self.root, "current"))

    def start_from_entry(self, name, args=()):
        """The entry's command, started as the desktop starts it (we are its parent, so its end is seen)."""
        command = shlex.split(ship.desktop_entry(self.entry)["Exec"])
        return self.session.launch([*command, *args], name=name)

    def quit_from_tray(self, pid):
        item = self.session.tray.wait_for_item(lambda i: i.owner_pid() == pid, timeout=ship.STEP_TIMEOUT_S)
        item.click(QUIT)
        ship.wait_for_exit(pid)

    def run_installer(self, installer, *args):
        return subprocess.run([str(installer), *args], env=self.session.env, capture_output=True, text=True,
                              timeout=300, check=False, stdin=subprocess.DEVNULL)

    def program_files(self):
        s = self.session
        found = []
        for base in (self.root, os.path.join(s.data_home, "applications"), os.path.join(s.data_home, "icons")):
            for folder, _dirs, files in os.walk(base):
                found += [os.path.join(folder, f) for f in files if "crewdesk" in f or folder.startswith(self.root)]
        return found

    # --- the loop -------------------------------------------------------------

    def test_install_update_to_the_next_release_and_uninstall(self):
        s = self.session
        started = time.monotonic()

        # The release under test, installed by its own installer, run without arguments.
        installer = ship.run([ship.PYTHON, ship.MAAK_INSTALLER, self.build, "--out",
                              os.path.join(s.tmp_dir, f"crewdesk-{self.version}-linux-x86_64.run")]).stdout.strip()
        installed = self.run_installer(installer)
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        self.assertIn(f"Pelmora Crewdesk {self.version} is installed", installed.stdout)
        self.assertEqual(self.current(), f"versions/{self.version}")
        self.assertEqual(ship.entry_program(self.entry), os.path.join(self.root, "current", "bin", "crewdesk"))
        for size in ("32x32", "128x128", "128x128@2", "256x256"):
            self.assertTrue(os.path.isfile(os.path.join(s.data_home, "icons", "hicolor", size, "apps",
                                                        f"{ship.APP_ID}.png")), size)
        self.assertTrue(os.access(os.path.join(self.root, "uninstall"), os.X_OK))
        with open(self.log_file, encoding="utf-8") as f:
            self.assertIn(f"installation of {self.version} done", f.read())

        # Started as the desktop does; signed in (the page sets its cookie);
        # the window moved and sized; quit from the tray.
        crewdesk_e2e.update_state(routes={"/": {"body": SIGNED_IN_PAGE, "content_type": "text/html; charset=utf-8",
                                                "headers": {"Set-Cookie": f"{COOKIE}; Secure; HttpOnly; Path=/; "
                                                                          "Max-Age=86400; SameSite=Lax"}}})
        first = self.start_from_entry("first")
        old = os.path.join(self.versions, self.version)
        window = ship.main_window_of(s, wait_until(lambda: first.pid in ship.programs_under(old) and first.pid,
                                                   ship.START_TIMEOUT_S, what="the installed release to run"))
        self.assertEqual(window.wm_class(), (ship.APP_ID, ship.APP_ID))
        window.move(*PLACE)
        window.resize(*SIZE)
        place_and_size = lambda: (tuple(window.frame_geometry()[:2]), tuple(window.geometry()[2:]))  # noqa: E731
        try:
            wait_until(lambda: place_and_size() == (PLACE, SIZE), ship.STEP_TIMEOUT_S,
                       what="the window to move and take its new size")
        except WaitTimeout:
            self.fail(f"the window is at {place_and_size()}, not {(PLACE, SIZE)}")
        state_file = os.path.join(s.config_home, ship.APP_ID, "vensterstand.json")
        wait_until(lambda: f'"x": {PLACE[0]}' in ship.read_text(state_file), ship.STEP_TIMEOUT_S,
                   what="the window state to be written")
        self.quit_from_tray(first.pid)
        self.assertEqual(first.wait(ship.STEP_TIMEOUT_S), 0)
        crewdesk_e2e.update_state(routes={})

        # The next release, published with the tool from its own build tree.
        release = os.path.join(s.tmp_dir, "release")
        published = ship.run([ship.PYTHON, ship.PUBLICEER, "--build", self.next_build, "--secret-key", self.key,
                              "--out", release, "--base-url", f"{crewdesk_e2e.APP_URL}/updater/files",
                              "--notes", "Volgende versie"])
        self.assertIn(f"ok: version {self.next_version}", published.stdout)
        next_installer = os.path.join(release, f"crewdesk-{self.next_version}-linux-x86_64.run")

        # Its installer killed halfway (while it unpacks): the installed release still starts.
        process = subprocess.Popen([next_installer], env=s.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        wait_until(lambda: [n for n in os.listdir(self.versions) if n.startswith(".partial-")], ship.STEP_TIMEOUT_S,
                   interval=0.01, what="the installer to start unpacking")
        os.killpg(process.pid, signal.SIGKILL)
        process.wait(30)
        self.assertEqual(self.current(), f"versions/{self.version}")
        halfway = self.start_from_entry("after-a-killed-installer")
        ship.main_window_of(s, wait_until(lambda: halfway.pid in ship.programs_under(old) and halfway.pid,
                                          ship.START_TIMEOUT_S, what="the installed release to run"))
        self.quit_from_tray(halfway.pid)

        # A genuine release offered by the feed as another version is refused:
        # the installed release starts as it is.
        older = os.path.join(s.tmp_dir, "older")
        ship.run([ship.PYTHON, ship.PUBLICEER, "--build", self.build, "--secret-key", self.key, "--out", older,
                  "--base-url", f"{crewdesk_e2e.APP_URL}/updater/files"])
        offered = feed_and_file(os.path.join(older, "latest.json"),
                                os.path.join(older, f"crewdesk-{self.version}-linux-x86_64.run"))
        offered["version"] = "9.9.9"
        update.set_feed(offered)
        mark = update.log_mark()
        lured = self.start_from_entry("offered-as-9.9.9")
        ship.main_window_of(s, lured.pid)
        self.assertEqual(len(update.file_requests(mark)), 1, "it was downloaded, and refused")
        self.assertEqual(self.current(), f"versions/{self.version}")
        self.quit_from_tray(lured.pid)

        # The next release on the feed: at start the client installs it and ends with 0.
        feed_and_file(os.path.join(release, "latest.json"), next_installer)
        mark = update.log_mark()
        updating = self.start_from_entry("updating", args=ARGS)
        self.assertEqual(updating.wait(update.EXIT_TIMEOUT_S), 0, updating.stderr()[-2000:])
        new = os.path.join(self.versions, self.next_version)
        pid = ship.wait_for_program_under(new)
        window = ship.main_window_of(s, pid)
        self.assertEqual(self.current(), f"versions/{self.next_version}")
        # Started by the installer with the arguments the old one had (/ARGS).
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            self.assertEqual(f.read().split(b"\0")[1:-1], [a.encode() for a in ARGS])
        # It is the next release: the feed hears its version, the page its
        # marker, and Help › About says it.
        self.assertIn(f"pelmora-crewdesk/{self.next_version}",
                      [r["headers"].get("user-agent") for r in update.feed_requests(mark)])
        markers = [r["meld"]["data"]["markering"] for r in crewdesk_e2e.requests()[mark:]
                   if r.get("meld", {}).get("soort") == "marker"]
        self.assertEqual(markers[-1:], [{"version": self.next_version, "platform": "linux"}])
        menu.about(window)
        about = wait_until(lambda: [n for n in s.notifications.notifications() if n["sender_pid"] == pid],
                           ship.STEP_TIMEOUT_S, what="the about notification")
        self.assertEqual(about[0]["summary"], f"{ship.PRODUCT} {self.next_version}")
        # Its window where the old one was, and still signed in.
        self.assertEqual((tuple(window.frame_geometry()[:2]), tuple(window.geometry()[2:])), (PLACE, SIZE))
        cookies = [r["headers"].get("cookie", "") for r in crewdesk_e2e.requests()[mark:] if r.get("path") == "/"]
        self.assertTrue(cookies and COOKIE in cookies[-1], cookies)
        # One version is left, and no half-unpacked one.
        wait_until(lambda: os.listdir(self.versions) == [self.next_version], ship.STEP_TIMEOUT_S,
                   what=f"only {self.next_version} to be left in {self.versions} (now {os.listdir(self.versions)})")
        with open(self.log_file, encoding="utf-8") as f:
            self.assertIn(f"removed the old version {self.version}", f.read())

        # Uninstalled: no program files left, the user's data kept.
        downloaded = os.path.join(s.downloads, "rooster.pdf")
        with open(downloaded, "wb") as f:
            f.write(b"%PDF-1.4\n")
        self.quit_from_tray(pid)
        removed = subprocess.run([os.path.join(self.root, "uninstall")], env=s.env, capture_output=True, text=True,
                                 timeout=60, check=False)
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        self.assertEqual(self.program_files(), [])
        self.assertFalse(os.path.exists(self.root))
        self.assertFalse(os.path.exists(self.entry))
        self.assertTrue(os.path.isfile(state_file), "the window state is kept")
        self.assertTrue(os.path.isfile(os.path.join(s.data_home, ship.APP_ID, "webkit", "cookies.sqlite")),
                        "the web data is kept")
        self.assertTrue(os.path.isfile(downloaded), "downloads are kept")
        print(f"e2e_install_loop: {time.monotonic() - started:.1f} s", file=sys.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
