#!/usr/bin/python3
"""The client installed without its web-process extension beside it still
marks the web application's pages as opened in the desktop client, and says
what it lacks.

Runs inside tools/sandbox/run-in-sandbox.sh with the stand-in running.
"""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_start_helpers as h  # noqa: E402
import crewdesk_e2e  # noqa: E402
from harness import Session  # noqa: E402


class WithoutTheWebExtension(unittest.TestCase):

    def test_the_main_window_still_gets_the_marker(self):
        with Session(tray=True) as s:
            alone = os.path.join(s.tmp_dir, "alleen")
            os.makedirs(alone)
            binary = shutil.copy2(crewdesk_e2e.BINARY, os.path.join(alone, "crewdesk"))
            self.assertFalse(os.path.exists(os.path.join(alone, "web-extensions")))

            app = s.launch([binary], name="crewdesk-alone")
            h.main_window(s, app)
            marker = h.wait_for_report("marker")
            self.assertEqual(marker["markering"], {"version": "1.4.1", "platform": "linux"})
            self.assertIn("web-process extension is not installed", app.stderr())
            app.assert_running()


if __name__ == "__main__":
    unittest.main(verbosity=2)
