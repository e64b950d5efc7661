#!/usr/bin/python3
"""A window-state file the client cannot use, and a config folder it cannot
write: the main window opens at its built-in size, and everything but the
remembered state keeps working.

Runs inside tools/sandbox/run-in-sandbox.sh with the stand-in running.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_start_helpers as h  # noqa: E402
from harness import Session, wait_until  # noqa: E402

SCREEN = "1600x1200x24"  # the built-in 1400 x 900 fits
CLOSE_TITLE = "Pelmora Crewdesk draait door"
MB = 1024 * 1024
BLOCKED = b"a file where the client's config folder would be\n"

GOOD = h.written_state(50, 40, 1100, 700, False)
UNUSABLE = {
    "missing": None,
    "empty": b"",
    "only white space": b" \n\t ",
    "truncated": GOOD.encode()[:-10],
    "a key twice": b'{"x": 50, "y": 40, "breedte": 1100, "breedte": 1100, "hoogte": 700, "gemaximaliseerd": false}',
    "a key missing": b'{"x": 50, "y": 40, "breedte": 1100, "hoogte": 700}',
    "numbers beyond their type": b'{"x": 50, "y": 40, "breedte": 99999999999999999999999, '
                                 b'"hoogte": 1e400, "gemaximaliseerd": false}',
    "a negative width": b'{"x": 50, "y": 40, "breedte": -1100, "hoogte": 700, "gemaximaliseerd": false}',
    "not UTF-8": b'{"x": 50, "y": 40, "breedte": 1100, "hoogte": 700, "gemaximaliseerd": false, "\xff": 1}',
    "100 MB of text": GOOD.encode() + b" " * (100 * MB),
}
# Stored sizes on a screen smaller than the built-in size, and the page area
# each opens with: one larger than the screen is the user's and is kept; one no
# desktop can hold is cut to 16384 a side.
SMALL_SCREEN = "1280x1024x24"
LARGEST_SIDE = 16384
SIZES = {
    "larger than the screen": (b'{"x": 50, "y": 40, "breedte": 1400, "hoogte": 900, "gemaximaliseerd": false}',
                               (1400, 900)),
    "the largest window X allows": (b'{"x": 50, "y": 40, "breedte": 32767, "hoogte": 32767, '
                                    b'"gemaximaliseerd": false}', (LARGEST_SIDE, LARGEST_SIDE)),
    "a hundred thousand pixels": (b'{"x": 50, "y": 40, "breedte": 100000, "hoogte": 700, "gemaximaliseerd": false}',
                                  (LARGEST_SIDE, 700)),
    "the largest unsigned value": (b'{"x": 50, "y": 40, "breedte": 4294967295, "hoogte": 4294967295, '
                                   b'"gemaximaliseerd": false}', (LARGEST_SIDE, LARGEST_SIDE)),
}


class UnusableWindowState(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.session = Session(tray=True, screen=SCREEN)
        cls.session.__enter__()
        cls.addClassCleanup(cls.session.close)

    def setUp(self):
        self.clients = []
        self.addCleanup(self.stop_clients)

    def start(self, name, extra_env=None):
        app = h.start(self.session, name=name, extra_env=extra_env)
        self.clients.append(app)
        return app

    def stop_clients(self):
        """Ends the clients started so far, so that the next start is not
        forwarded to one of them."""
        for app in self.clients:
            app.stop()

    def opens_at_the_built_in_size(self, name, extra_env=None):
        mark = h.log_mark()
        app = self.start(name, extra_env)
        main = h.main_window(self.session, app)
        h.wait_for_page_size(h.BUILT_IN_SIZE, since=mark)
        self.assertEqual(main.geometry().width, h.BUILT_IN_SIZE[0])
        return app, main

    def test_an_unusable_file_gives_the_built_in_size(self):
        s = self.session
        for case, content in UNUSABLE.items():
            with self.subTest(case):
                if os.path.exists(h.state_path(s)):
                    os.remove(h.state_path(s))
                if content is not None:
                    h.write_state_bytes(s, content)
                try:
                    self.opens_at_the_built_in_size(case.replace(" ", "-"))
                finally:
                    self.stop_clients()

    def test_a_usable_file_is_applied(self):
        # The counterpart of the cases above: the same values, well formed.
        s = self.session
        h.write_state_bytes(s, GOOD.encode())
        mark = h.log_mark()
        app = self.start("usable")
        main = h.main_window(s, app)
        self.assertEqual(tuple(main.geometry()[:3]), (50, 40, 1100))
        h.wait_for_page_size((1100, 700), since=mark)
        app.stop()

    def test_a_config_folder_that_cannot_be_made_loses_only_the_state(self):
        s = self.session
        cases = {
            "the client's folder is a file": (h.state_folder(s), {}),
            "the config home is a file": (s.path("config-is-a-file"), {"XDG_CONFIG_HOME": s.path("config-is-a-file")}),
        }
        for case, (path, env) in cases.items():
            with self.subTest(case):
                if os.path.isdir(path):
                    for name in os.listdir(path):
                        os.remove(os.path.join(path, name))
                    os.rmdir(path)
                with open(path, "wb") as f:
                    f.write(BLOCKED)
                try:
                    self.runs_without_its_folder(case.replace(" ", "-").replace("'", ""), env)
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(), BLOCKED, "the client changed the file in its way")
                finally:
                    self.stop_clients()
                    os.remove(path)

    def runs_without_its_folder(self, name, env):
        """Opens at the built-in size, moves, closes to the tray with its
        message and comes back on a second start: everything but the state."""
        s = self.session
        notes_before = len(s.notifications.notifications())
        app, main = self.opens_at_the_built_in_size(name, extra_env=env)
        main.move(20, 30)
        wait_until(lambda: tuple(main.geometry()[:2]) == (20, 30), h.STEP_TIMEOUT_S, what="the window to move")
        main.request_close()
        wait_until(lambda: h.hidden(main), h.STEP_TIMEOUT_S, what="the close to the tray")
        wait_until(lambda: len(s.notifications.notifications()) > notes_before, h.STEP_TIMEOUT_S,
                   what="the close message")
        self.assertEqual(s.notifications.notifications()[-1]["summary"], CLOSE_TITLE)
        self.assertEqual(h.second_start(s, name=name + "-again", extra_env=env), 0)
        wait_until(main.is_viewable, h.STEP_TIMEOUT_S, what="the window to come back")
        app.assert_running()


class HandOver(unittest.TestCase):
    """Showing the main window moves nothing: under a window manager, which
    places the window and reports where, a file the hand-over could not use,
    or only in part, stays as it was until the window is moved or resized."""

    def test_the_hand_over_leaves_the_file_as_it_is(self):
        width = int(SCREEN.split("x")[0])
        cases = {
            "not a window state": b'{"x": 1}',
            "a place on no monitor": b'{"x": %d, "y": 40, "breedte": 1100, "hoogte": 700, '
                                     b'"gemaximaliseerd": false}' % (width + 100),
        }
        with Session(window_manager=True, tray=True, screen=SCREEN) as s:
            for case, content in cases.items():
                with self.subTest(case):
                    h.write_state_bytes(s, content)
                    app = h.start(s, name=case.replace(" ", "-"))
                    try:
                        main = h.main_window(s, app)
                        h.handled_so_far(s, app, main)
                        with open(h.state_path(s), "rb") as f:
                            self.assertEqual(f.read(), content)
                    finally:
                        app.stop()


class StoredSizes(unittest.TestCase):
    """Stored sizes on a screen smaller than the main window's built-in size."""

    def test_a_size_larger_than_the_screen_is_kept_and_one_no_desktop_has_is_cut(self):
        with Session(tray=True, screen=SMALL_SCREEN) as s:
            for case, (content, size) in SIZES.items():
                with self.subTest(case):
                    h.write_state_bytes(s, content)
                    mark = h.log_mark()
                    app = h.start(s, name=case.replace(" ", "-"))
                    try:
                        main = h.main_window(s, app)
                        self.assertEqual(main.geometry().width, size[0])
                        h.wait_for_page_size(size, since=mark)
                        app.assert_running()
                    finally:
                        app.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
