#!/usr/bin/python3
"""The start window's own attributes under a window manager (openbox): it may
be moved, minimised and closed, but not resized or maximised. The window says
so itself (_MOTIF_WM_HINTS), the window manager offers exactly that
(_NET_WM_ALLOWED_ACTIONS), and a maximise request leaves it at 460 x 520.

Runs inside tools/sandbox/run-in-sandbox.sh --no-standin: with the workspace
down the start window stays on screen.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_start_helpers as h  # noqa: E402
from harness import Session, wait_until  # noqa: E402

# Motif hints (MwmUtil.h): which fields are set, and the function bits.
MWM_HINTS_FUNCTIONS = 1
MWM_FUNC_ALL, MWM_FUNC_RESIZE, MWM_FUNC_MOVE = 1, 2, 4
MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 8, 16, 32


class StartWindowAttributes(h.WorkspaceDown):

    def test_the_start_window_can_be_minimised_and_closed_but_not_resized_or_maximised(self):
        with Session(window_manager=True) as s:
            app = h.start(s)
            start = h.start_window(s, app)

            hints = start.motif_hints()
            self.assertIsNotNone(hints, "the window sets no Motif hints of its own")
            self.assertTrue(hints["flags"] & MWM_HINTS_FUNCTIONS)
            self.assertEqual(hints["functions"], MWM_FUNC_MOVE | MWM_FUNC_MINIMIZE | MWM_FUNC_CLOSE,
                             "not the functions of a fixed-size window that can be minimised and closed")

            allowed = wait_until(start.allowed_actions, h.STEP_TIMEOUT_S, what="the window manager's allowed actions")
            self.assertLessEqual({"minimize", "close", "move"}, allowed)
            self.assertFalse(allowed & {"resize", "maximize_horz", "maximize_vert"}, allowed)

            start.maximize()
            # A round trip through the window manager and the program: the
            # window is minimised and comes back, at its own size throughout.
            start.iconify()
            wait_until(lambda: start.wm_state() == "iconic", h.STEP_TIMEOUT_S, what="the start window minimised")
            start.activate()
            wait_until(lambda: start.wm_state() == "normal" and start.is_viewable(), h.STEP_TIMEOUT_S,
                       what="the start window back")
            self.assertFalse(start.is_maximized())
            self.assertEqual(tuple(start.geometry()[2:]), h.START_SIZE)
            app.assert_running()


if __name__ == "__main__":
    unittest.main(verbosity=2)
