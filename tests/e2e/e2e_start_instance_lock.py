#!/usr/bin/python3
"""One instance at a time without a session bus: the lock and the socket in
the user's runtime folder. A second start with no reachable bus ends with 0
and brings the first instance's window forward; of two starts at the same
moment one runs and one hands over; a lock and socket left by an instance
killed with SIGKILL do not keep the next start from running; and without a
usable runtime folder (unset, or open to others) the program takes a private
folder of its own in the temporary folder.

Runs inside tools/sandbox/run-in-sandbox.sh with the stand-in running.
"""

import os
import signal
import stat
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_start_helpers as h  # noqa: E402
from e2e_start_single_instance import SCREEN, client_processes, in_front, minimised  # noqa: E402
from harness import Session, wait_until  # noqa: E402


def no_bus(session):
    """The environment of a start whose session bus cannot be reached."""
    return {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + session.path("no-bus-here")}


def lock_files(folder):
    return sorted(n for n in os.listdir(folder) if n.startswith(h.APP_ID + "."))


class InstanceLock(unittest.TestCase):

    def assert_one_instance(self, session, app):
        self.assertEqual(client_processes(app), [app.pid])
        app.assert_running()

    def test_a_second_start_without_a_bus_reaches_the_first_and_ends_with_0(self):
        with Session(window_manager=True, screen=SCREEN) as s:
            env = no_bus(s)
            app = h.start(s, extra_env=env)
            main = h.main_window(s, app)
            self.assertEqual(lock_files(s.runtime_dir), [h.APP_ID + ".lock", h.APP_ID + ".sock"])
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(s.runtime_dir, h.APP_ID + ".sock")).st_mode), 0o600)

            main.iconify()
            wait_until(lambda: minimised(main), h.STEP_TIMEOUT_S, what="the main window to be minimised")
            self.assertEqual(h.second_start(s, name="second-start", extra_env=env), 0)
            wait_until(lambda: in_front(s, main), h.STEP_TIMEOUT_S, what="the window to come forward")
            self.assertEqual(h.visible_windows(s, app), [h.HOME_TITLE])
            self.assert_one_instance(s, app)

            # A start that does have the bus finds the same instance.
            main.iconify()
            wait_until(lambda: minimised(main), h.STEP_TIMEOUT_S, what="the main window to be minimised again")
            self.assertEqual(h.second_start(s, name="start-with-bus"), 0)
            wait_until(lambda: in_front(s, main), h.STEP_TIMEOUT_S, what="the window to come forward again")
            self.assert_one_instance(s, app)

    def test_of_two_racing_starts_one_runs_and_the_other_hands_over(self):
        with Session(window_manager=True, screen=SCREEN) as s:
            env = no_bus(s)
            first = h.start(s, name="racer-1", extra_env=env)
            second = h.start(s, name="racer-2", extra_env=env)
            ended = wait_until(lambda: [p for p in (first, second) if not p.running], h.START_TIMEOUT_S,
                               what="one of the two starts to end")
            self.assertEqual(len(ended), 1, "both starts ended")
            self.assertEqual(ended[0].exit_code(), 0, ended[0].stderr())
            runner = second if ended[0] is first else first
            h.main_window(s, runner)
            self.assert_one_instance(s, runner)

    def test_a_lock_left_by_a_killed_instance_does_not_block_the_next_start(self):
        with Session(window_manager=True, screen=SCREEN) as s:
            env = no_bus(s)
            killed = h.start(s, name="killed", extra_env=env)
            h.start_window(s, killed)
            killed.signal(signal.SIGKILL)
            killed.wait(h.STEP_TIMEOUT_S)
            # Its socket file stays behind; the kernel has let go of the lock.
            self.assertEqual(lock_files(s.runtime_dir), [h.APP_ID + ".lock", h.APP_ID + ".sock"])

            app = h.start(s, name="after-the-kill", extra_env=env)
            main = h.main_window(s, app)
            main.iconify()
            wait_until(lambda: minimised(main), h.STEP_TIMEOUT_S, what="the main window to be minimised")
            self.assertEqual(h.second_start(s, extra_env=env), 0)
            wait_until(lambda: in_front(s, main), h.STEP_TIMEOUT_S, what="the window to come forward")
            self.assert_one_instance(s, app)

    def test_without_a_usable_runtime_folder_a_private_folder_of_its_own_is_taken(self):
        with Session(window_manager=True, screen=SCREEN) as s:
            open_folder = s.path("open-runtime")
            os.mkdir(open_folder)
            os.chmod(open_folder, 0o755)
            private = os.path.join(s.tmp_dir, f"{h.APP_ID}-{os.geteuid()}")
            for name, runtime in (("unset", None), ("open to others", open_folder)):
                with self.subTest(runtime=name):
                    env = dict(no_bus(s), XDG_RUNTIME_DIR=runtime)
                    app = h.start(s, name=f"alone-{len(name)}", extra_env=env)
                    main = h.main_window(s, app)
                    self.assertEqual(stat.S_IMODE(os.lstat(private).st_mode), 0o700)
                    self.assertEqual(lock_files(private), [h.APP_ID + ".lock", h.APP_ID + ".sock"])
                    # (The web processes' sandbox keeps its own files there.)
                    self.assertEqual([n for n in os.listdir(open_folder) if n.startswith(h.APP_ID)], [])

                    main.iconify()
                    wait_until(lambda: minimised(main), h.STEP_TIMEOUT_S, what="the main window to be minimised")
                    self.assertEqual(h.second_start(s, name=f"second-{len(name)}", extra_env=env), 0)
                    wait_until(lambda: in_front(s, main), h.STEP_TIMEOUT_S, what="the window to come forward")
                    self.assert_one_instance(s, app)
                    app.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
