"""The Windows program crewdesk.exe under Wine.

Wine has no WebView2 runtime and this build no WebView2 binding: the program
must end the way it ends on a machine without the runtime, with a failure
status and the web view's message on stderr, instead of hanging or leaving a
window without content behind. Needs DISPLAY and WINEPREFIX of a running Wine
session (tools/wine/). Environment: CREWDESK_EXE (the program).
"""

import os
import subprocess
import unittest

PROGRAMMA = os.environ.get("CREWDESK_EXE", "crewdesk.exe")
MELDING = "error while running Pelmora Crewdesk: the WebView2 runtime could not be created: "


class ZonderWebview2(unittest.TestCase):
    def test_start_eindigt_met_de_melding_van_de_webview(self):
        # The arguments travel to an installer only; they must not change the start.
        for argumenten in ([], ["--update-van", "C:\\Program Files\\Crewdesk", "één twee"]):
            with self.subTest(argumenten=argumenten):
                proces = subprocess.run(["wine", PROGRAMMA, *argumenten], capture_output=True, text=True,
                                        encoding="utf-8", errors="replace", timeout=60)
                regels = [r for r in proces.stderr.splitlines() if r.startswith("error while running")]
                self.assertEqual(proces.returncode, 1, proces.stderr)
                self.assertEqual(len(regels), 1, proces.stderr)
                self.assertTrue(regels[0].startswith(MELDING), regels[0])
                self.assertGreater(len(regels[0]), len(MELDING), "the reason is missing")


if __name__ == "__main__":
    unittest.main()
