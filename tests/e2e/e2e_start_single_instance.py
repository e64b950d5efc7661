#!/usr/bin/python3
"""One instance at a time, and closing the main window with and without a
tray, under a window manager (openbox): a second start ends with 0 and brings
the first instance's window forward; without a tray host a close minimises
the window instead of hiding it where nobody could find it again.

Runs inside tools/sandbox/run-in-sandbox.sh with the stand-in running.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_start_helpers as h  # noqa: E402
from harness import Session, wait_until  # noqa: E402

SCREEN = "1600x1200x24"  # room for the 1400 x 900 main window and its frame
CLOSE_TITLE = "Pelmora Crewdesk draait door"


def client_processes(program):
    """Pids of processes named crewdesk: the client itself and nothing else."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm", encoding="utf-8") as f:
                name = f.read().strip()
            with open(f"/proc/{entry}/stat", "rb") as f:
                running = f.read().rsplit(b")", 1)[1].split()[0] != b"Z"
        except OSError:
            continue
        if name == os.path.basename(program.process.argv[0])[:15] and running:
            found.append(int(entry))
    return found


def in_front(session, window):
    """Mapped, not minimised, and the window the window manager has active."""
    return (window.is_viewable() and window.wm_state() == "normal" and not window.is_hidden()
            and session.x.active_window() == window)


def minimised(window):
    return window.wm_state() == "iconic" and window.is_hidden() and not window.is_viewable()


class SingleInstance(unittest.TestCase):

    def test_a_second_start_brings_the_running_window_forward_and_ends_with_0(self):
        with Session(window_manager=True, tray=True, screen=SCREEN) as s:
            app = h.start(s)
            main = h.main_window(s, app)
            wait_until(lambda: in_front(s, main), h.STEP_TIMEOUT_S, what="the main window in front")

            main.iconify()
            wait_until(lambda: minimised(main), h.STEP_TIMEOUT_S, what="the main window to be minimised")
            self.assertEqual(h.second_start(s, name="second-start"), 0)
            wait_until(lambda: in_front(s, main), h.STEP_TIMEOUT_S, what="the minimised window to come forward")

            main.request_close()
            wait_until(lambda: h.hidden(main), h.STEP_TIMEOUT_S, what="the main window to be hidden")
            self.assertEqual(h.second_start(s, name="third-start"), 0)
            wait_until(lambda: in_front(s, main), h.STEP_TIMEOUT_S, what="the hidden window to come forward")

            self.assertEqual(h.visible_windows(s, app), [h.HOME_TITLE])
            self.assertEqual(client_processes(app), [app.pid])
            app.assert_running()

    def test_without_a_tray_host_a_close_minimises_and_the_window_comes_back(self):
        with Session(window_manager=True, tray=False, screen=SCREEN) as s:
            app = h.start(s)
            main = h.main_window(s, app)
            frame = main.frame_geometry()

            h.write_state_bytes(s, b"overwritten by the test")
            main.request_close()
            wait_until(lambda: minimised(main), h.STEP_TIMEOUT_S, what="the main window to be minimised")
            expected = h.written_state(frame.x, frame.y, *h.BUILT_IN_SIZE, False)
            wait_until(lambda: h.read_state_text(s) == expected, h.STEP_TIMEOUT_S,
                       what="the state written at the close")

            # The user brings it back from the window manager's list of windows.
            main.activate()
            wait_until(lambda: in_front(s, main), h.STEP_TIMEOUT_S, what="the window to be restored")

            # And again by starting the program once more.
            main.request_close()
            wait_until(lambda: minimised(main), h.STEP_TIMEOUT_S, what="the main window to be minimised again")
            self.assertEqual(h.second_start(s), 0)
            wait_until(lambda: in_front(s, main), h.STEP_TIMEOUT_S, what="the window to come forward")
            self.assertEqual(s.notifications.notifications(), [], "a message about a tray that is not there")

            # Once a tray host appears, closing goes to the tray.
            tray = s.start_tray()
            item = tray.wait_for_item(lambda i: i.owner_pid() == app.pid, timeout=h.STEP_TIMEOUT_S)
            item.menu()  # a round trip through the client's event loop
            main.request_close()
            wait_until(lambda: h.hidden(main), h.STEP_TIMEOUT_S, what="the main window to go to the tray")
            s.notifications.wait_for(lambda n: n["summary"] == CLOSE_TITLE, timeout=h.STEP_TIMEOUT_S)
            app.assert_running()


if __name__ == "__main__":
    unittest.main(verbosity=2)
