#!/usr/bin/python3
"""Help → "Check for updates", chosen from the keyboard: it says when there is
nothing newer or the update server cannot be reached, and installs a newer
version at once, with the version the check found (no second feed request),
writing the window state right before it hands over.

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

import crewdesk_e2e  # noqa: E402
import e2e_start_helpers as start  # noqa: E402
import e2e_update_helpers as h  # noqa: E402
from harness import wait_until  # noqa: E402

RESIZED = (1100, 700)  # the client area
FAILED_BODY = ("De updateserver was niet bereikbaar. Probeer het later opnieuw; "
               "bij de volgende start gebeurt het vanzelf.")


class CheckForUpdates(h.UpdateTestCase):
    def check(self):
        """Chooses "Check for updates"; returns the new notifications' (title, body) once one came."""
        notes = len(self.session.notifications.notifications())
        h.choose_check_for_updates(self.main)

        def said():
            return [(n["summary"], n["body"]) for n in h.notifications_since(self.session, notes)]
        wait_until(said, h.STEP_TIMEOUT_S, what="a notification after Check for updates")
        return said()

    def resize_and_forget_the_state(self):
        """Resizes the main window and removes the state file that wrote, once
        the client has handled every event of the resize; returns the state
        the file held."""
        mark = h.log_mark()
        self.main.resize(*RESIZED)
        wait_until(lambda: tuple(self.main.geometry()[2:]) == RESIZED, h.STEP_TIMEOUT_S,
                   what="the window to take its new size")
        page = wait_until(lambda: (lambda p: p if p and p[0] == RESIZED[0] else None)(start.page_size(mark)),
                          h.STEP_TIMEOUT_S, what="the page to take the new width")
        expected = start.written_state(*self.main.frame_geometry()[:2], *page, False)
        wait_until(lambda: start.read_state_text(self.session) == expected, h.STEP_TIMEOUT_S,
                   what="the resized window's state in the file")
        os.remove(start.state_path(self.session))
        # The client takes its events in order: once the page shows a zoom
        # key's effect, the resize's events have all been handled.
        self.main.press("ctrl+plus")
        wait_until(lambda: start.page_size(mark)[0] < RESIZED[0], h.STEP_TIMEOUT_S, what="the page to zoom in")
        self.main.press("ctrl+0")
        wait_until(lambda: start.page_size(mark) == page, h.STEP_TIMEOUT_S, what="the page at zoom 1 again")
        self.assertIsNone(start.read_state_text(self.session), "written after the resize was handled")
        return expected

    def test_check_for_updates_says_what_it_found_or_installs(self):
        h.set_feed(204)
        program = h.start(self.session, args=["--een", "twee"])
        self.main = h.wait_for_handover(self.session, program)
        # The start asks the feed once; the background watcher waits its
        # interval (half an hour in this build) before it asks.
        self.assertEqual(len(h.feed_requests(self.mark)), 1)

        mark = h.log_mark()
        self.assertEqual(self.check(), [(h.LATEST_TITLE, h.LATEST_BODY)])
        self.assertEqual(len(h.feed_requests(mark)), 1)
        self.assertEqual(len(h.feed_requests(self.mark)), 2, "a feed request besides the start's and the check's")

        crewdesk_e2e.standin("stop")
        self.assertEqual(self.check(), [(h.FAILED_TITLE, FAILED_BODY)])
        crewdesk_e2e.standin("start")

        state = self.resize_and_forget_the_state()
        h.publish(self.installers.script())
        mark = h.log_mark()
        self.assertEqual([title for title, _ in self.check()], [h.INSTALLING_TITLE])
        self.assertEqual(program.wait(h.EXIT_TIMEOUT_S), 0)
        self.assertEqual(start.read_state_text(self.session), state, "the window state before the hand-over")
        run = self.installers.wait_for_run()
        self.assertEqual(run.args, h.HANDOVER_ARGS + ["--een", "twee"])
        self.assertEqual(len(h.feed_requests(mark)), 1, "the installation uses what the check found")
        self.assertEqual(len(h.file_requests(mark)), 1)
        self.assertEqual([n["summary"] for n in h.notifications_since(self.session, 0)],
                         [h.LATEST_TITLE, h.FAILED_TITLE, h.INSTALLING_TITLE])


if __name__ == "__main__":
    started = time.monotonic()
    try:
        unittest.main(verbosity=2)
    finally:
        print(f"e2e_update_menu_check: {time.monotonic() - started:.1f} s", file=sys.stderr)
