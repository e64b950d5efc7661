#!/usr/bin/python3
"""Quitting while update work runs: the program ends with exit code 0, at
once and without a crash, while a feed request is held for 20 seconds (the
start check from the tray, the menu's check from the menu bar) and while an
installer is still being downloaded. Nothing is installed.

Runs inside tools/sandbox/run-in-sandbox.sh with the stand-in running.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_update_helpers as h  # noqa: E402
from harness import wait_until  # noqa: E402

HELD_FEED = {"delay_s": 20}  # the answer comes after 20 s (the client gives up after 15 s of silence)


class QuitWhileWorkRuns(h.UpdateTestCase):

    def assert_quits_with_0(self, app):
        code = app.wait(h.STEP_TIMEOUT_S)
        self.assertEqual(code, 0, app.stderr())
        for marker in ("AddressSanitizer", "ThreadSanitizer", "runtime error", "terminate called"):
            self.assertNotIn(marker, app.stderr())

    def test_from_the_tray_while_the_start_check_is_held(self):
        h.set_feed(HELD_FEED)
        app = h.start(self.session)
        h.wait_for_window(self.session, "start", app)
        wait_until(self.feed_requests, h.START_TIMEOUT_S, what="the start check to ask the feed")
        h.tray_item(self.session, app).click(h.QUIT)
        self.assert_quits_with_0(app)

    def test_from_the_menu_bar_while_the_menus_check_is_held(self):
        app = h.start(self.session)
        main = h.wait_for_handover(self.session, app)
        asked = len(self.feed_requests())
        h.set_feed(HELD_FEED)
        h.choose_check_for_updates(main)
        wait_until(lambda: len(self.feed_requests()) > asked, h.STEP_TIMEOUT_S, what="the menu's check to ask the feed")
        main.press("ctrl+q")
        self.assert_quits_with_0(app)

    def test_from_the_tray_while_the_installer_downloads(self):
        document = h.publish(self.installers.script())
        name = h.file_name(document)
        # The installer trickles in: a few bytes a second, far from done when the user quits.
        h.set_file(name, dict(h.file_answer(name), chunk_bytes=16, chunk_delay_s=1))
        app = h.start(self.session)
        h.wait_for_window(self.session, "start", app)
        wait_until(self.file_requests, h.START_TIMEOUT_S, what="the installer download to begin")
        h.tray_item(self.session, app).click(h.QUIT)
        self.assert_quits_with_0(app)
        self.assertEqual(self.installers.runs(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
