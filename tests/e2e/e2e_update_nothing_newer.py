#!/usr/bin/python3
"""The update check at start when the feed has nothing newer, or nothing
usable: the main window is shown and nothing is downloaded, run or said —
also when the update server takes the request and never answers, within the
feed's time limit.

Runs inside tools/sandbox/run-in-sandbox.sh with /usr/bin/python3 (see
CMakeLists.txt).
"""

import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

import e2e_update_helpers as h  # noqa: E402

FEED_TIME_LIMIT_S = 30   # the feed request's overall limit in the client
SHOW_MARGIN_S = 10       # from the failed request to a mapped main window, on a busy machine


class NothingNewer(h.UpdateTestCase):
    def start_and_expect_handover(self, timeout=h.START_TIMEOUT_S):
        """Starts the client; after the hand-over nothing was downloaded, run or
        shown. Ends the client again; returns when the main window was seen."""
        mark = h.log_mark()
        folders = h.update_folders(self.session)
        notes = len(self.session.notifications.notifications())
        runs = len(self.installers.runs())
        program = h.start(self.session, args=["--een"])
        try:
            h.wait_for_handover(self.session, program, timeout)
            shown = time.time()
            program.assert_running()
            self.assertEqual(len(h.feed_requests(mark)), 1, "the start check asks the feed once")
            self.assertEqual(h.file_requests(mark), [], "nothing is downloaded")
            self.assertEqual(len(self.installers.runs()), runs)
            self.assertEqual(h.update_folders(self.session), folders)
            self.assertEqual(h.summaries(self.session, notes), [], "nothing is said")
            return shown
        finally:
            program.stop()  # the next case starts a client of its own

    def test_offered_version_not_newer_or_answer_unusable(self):
        signed = h.publish(self.installers.script(), version="1.4.1")
        cases = [
            ("the running version", dict(signed, version="1.4.1")),
            ("an older version", dict(signed, version="1.4.0")),
            ("a pre-release of the running version", dict(signed, version="1.4.1-rc.1")),
            ("no content (204)", 204),
            ("not found (404)", 404),
            ("garbage", {"body": "<html><body>Onderhoud</body></html>", "content_type": "application/json"}),
        ]
        for name, answer in cases:
            with self.subTest(name):
                h.set_feed(answer)
                self.start_and_expect_handover()

    def test_silent_update_server_delays_the_start_no_longer_than_the_feed_limit(self):
        h.publish(self.installers.script())  # 1.4.2 waits behind the silent answer
        h.set_feed("silent")
        mark = h.log_mark()
        shown = self.start_and_expect_handover(timeout=h.START_TIMEOUT_S + FEED_TIME_LIMIT_S)
        asked = h.feed_requests(mark)[0]["t"]
        print(f"silent feed: main window shown {shown - asked:.1f} s after the feed was asked", file=sys.stderr)
        self.assertLessEqual(shown - asked, FEED_TIME_LIMIT_S + SHOW_MARGIN_S,
                             "the start waited longer for a silent feed than its time limit")


if __name__ == "__main__":
    started = time.monotonic()
    try:
        unittest.main(verbosity=2)
    finally:
        print(f"e2e_update_nothing_newer: {time.monotonic() - started:.1f} s", file=sys.stderr)
