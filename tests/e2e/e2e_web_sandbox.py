#!/usr/bin/python3
"""The web processes run in WebKit's sandbox: each has a mount namespace of
its own in which the user's home folder is not there, while the program's
pages still load and the web-process extension (which puts the desktop marker
into the application's pages) still runs.

Runs inside tools/sandbox/run-in-sandbox.sh with the stand-in running.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_start_helpers as h  # noqa: E402
import crewdesk_e2e  # noqa: E402
from harness import Session  # noqa: E402
from harness.waiting import wait_until  # noqa: E402


def parent_of(pid):
    with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
        # The name in brackets may hold spaces; the parent follows it.
        return int(f.read().rsplit(")", 1)[1].split()[1])


def descends_from(pid, ancestor):
    while pid > 1:
        if pid == ancestor:
            return True
        pid = parent_of(pid)
    return False


def web_processes(program_pid):
    """The WebKit web processes the program started (directly or through bwrap)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        pid = int(entry)
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read().split(b"\0")[0]
            if command.endswith(b"WebKitWebProcess") and descends_from(pid, program_pid):
                found.append(pid)
        except (OSError, IndexError, ValueError):
            continue
    return found


class WebSandbox(unittest.TestCase):

    def test_web_processes_see_no_home_folder(self):
        with Session() as s:
            planted = os.path.join(s.home, "geheim.txt")
            with open(planted, "w", encoding="utf-8") as f:
                f.write("not for web pages\n")

            app = crewdesk_e2e.start_client(s)
            h.main_window(s, app)
            marker = h.wait_for_report("marker")
            self.assertEqual(marker["markering"], {"version": "1.4.1", "platform": "linux"})

            processes = wait_until(lambda: web_processes(app.pid), 20, what="the program's web processes")
            own_mounts = os.readlink(f"/proc/{app.pid}/ns/mnt")
            self.assertTrue(os.path.exists(f"/proc/{app.pid}/root{planted}"))
            for pid in processes:
                with self.subTest(web_process=pid):
                    self.assertNotEqual(os.readlink(f"/proc/{pid}/ns/mnt"), own_mounts)
                    self.assertFalse(os.path.exists(f"/proc/{pid}/root{planted}"))
                    self.assertFalse(os.path.exists(f"/proc/{pid}/root{s.home}/Downloads"))
            app.assert_running()


if __name__ == "__main__":
    unittest.main(verbosity=2)
