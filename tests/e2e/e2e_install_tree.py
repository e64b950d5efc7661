#!/usr/bin/python3
"""The client installed with `cmake --install` into a prefix of its own and
started the way the desktop does (its desktop entry's command): it runs from
the installed tree, finds its web-process extension there, and its windows
carry the class the entry names, so the desktop groups them under the entry.

Runs inside tools/sandbox/run-in-sandbox.sh with the stand-in running.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True

import e2e_ship_helpers as ship  # noqa: E402
import e2e_start_helpers as start  # noqa: E402
from harness import Session  # noqa: E402


class InstalledTree(unittest.TestCase):
    def test_started_from_its_entry_it_runs_from_the_prefix_with_its_extension_and_class(self):
        build = ship.build_dir()
        version = ship.cache_value(build, "CREWDESK_VERSION")
        with Session(tray=True) as s:
            self.addCleanup(lambda: s.close(failed=not self._outcome.success))
            prefix = os.path.join(s.tmp_dir, "opt", "crewdesk")
            ship.run(["cmake", "--install", build, "--prefix", prefix])
            entry = os.path.join(prefix, "share", "applications", f"{ship.APP_ID}.desktop")
            self.assertEqual(ship.entry_program(entry), os.path.join(prefix, "bin", "crewdesk"))

            mark = start.log_mark()
            launcher = ship.launch_from_entry(s, entry, name="gio-launch")
            pid = ship.wait_for_program_under(prefix)
            self.addCleanup(ship.stop, pid)
            window = ship.main_window_of(s, pid)
            self.assertEqual(window.wm_class(), (ship.APP_ID, ship.APP_ID))
            marker = start.wait_for_report("marker")
            self.assertEqual(marker["markering"], {"version": version, "platform": "linux"})
            self.assertGreater(start.log_mark(), mark)
            # The program's stderr is the launcher's: no word of a missing extension.
            self.assertFalse(ship.stderr_of_warning(launcher.stderr()), launcher.stderr()[-2000:])


if __name__ == "__main__":
    unittest.main(verbosity=2)
