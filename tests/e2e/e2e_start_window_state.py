#!/usr/bin/python3
"""The main window's place, size and maximised state carried over to the next
start, under a window manager (openbox). The file keeps the outer frame's
top-left corner and the page's area (the client area less the menu bar), so
the test compares the frame's corner with the corner and the page's area, as
the page reports it, with the size.

Runs inside tools/sandbox/run-in-sandbox.sh with the stand-in running.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_start_helpers as h  # noqa: E402
from harness import Session, wait_until  # noqa: E402

SCREEN = "1600x1200x24"
QUIT = "Afsluiten"
PLACE = (130, 90)     # the frame's top-left corner
SIZE = (1100, 700)    # the client area


def quit_from_the_tray(session, program):
    item = session.tray.wait_for_item(lambda i: i.owner_pid() == program.pid, timeout=h.STEP_TIMEOUT_S)
    item.click(QUIT)
    return program.wait(timeout=h.STEP_TIMEOUT_S)


class WindowState(unittest.TestCase):

    def test_place_size_and_maximised_state_survive_a_restart(self):
        with Session(window_manager=True, tray=True, screen=SCREEN) as s:
            mark = h.log_mark()
            first = h.start(s, name="first")
            main = h.main_window(s, first)
            # The built-in size is the page's: the menu bar comes on top of it.
            h.wait_for_page_size(h.BUILT_IN_SIZE, since=mark)
            self.assertEqual(main.geometry().width, h.BUILT_IN_SIZE[0])

            main.move(*PLACE)
            main.resize(*SIZE)
            wait_until(lambda: tuple(main.frame_geometry()[:2]) == PLACE and tuple(main.geometry()[2:]) == SIZE,
                       h.STEP_TIMEOUT_S, what="the window to move and take its new size")
            # The file holds the page's area, which is the window less its menu bar.
            page = wait_until(lambda: (lambda p: p if p and p[0] == SIZE[0] and p[1] < SIZE[1] else None)(
                h.page_size(mark)), h.STEP_TIMEOUT_S, what="the page to take the new width")
            moved = h.written_state(*PLACE, *page, False)
            wait_until(lambda: h.read_state_text(s) == moved, h.STEP_TIMEOUT_S, what="the new place in the file")
            self.assertEqual(quit_from_the_tray(s, first), 0)
            self.assertEqual(h.read_state_text(s), moved, "quitting changed the file")

            mark = h.log_mark()
            second = h.start(s, name="second")
            main = h.main_window(s, second)
            h.wait_for_page_size(page, since=mark)
            self.assertEqual((tuple(main.frame_geometry()[:2]), tuple(main.geometry()[2:])), (PLACE, SIZE))

            # Maximised, the file keeps the normal place and size beside the flag.
            main.maximize()
            wait_until(main.is_maximized, h.STEP_TIMEOUT_S, what="the window to be maximised")
            maximised = h.written_state(*PLACE, *page, True)
            wait_until(lambda: h.read_state_text(s) == maximised, h.STEP_TIMEOUT_S,
                       what="the maximised state in the file")
            self.assertEqual(quit_from_the_tray(s, second), 0)

            third = h.start(s, name="third")
            main = h.main_window(s, third)
            wait_until(main.is_maximized, h.STEP_TIMEOUT_S, what="the window to open maximised")
            main.unmaximize()
            wait_until(lambda: not main.is_maximized() and tuple(main.geometry()[2:]) == SIZE, h.STEP_TIMEOUT_S,
                       what="the window to return to its normal size")
            self.assertEqual(tuple(main.frame_geometry()[:2]), PLACE)
            wait_until(lambda: h.read_state_text(s) == moved, h.STEP_TIMEOUT_S,
                       what="the normal state in the file again")

if __name__ == "__main__":
    unittest.main(verbosity=2)
