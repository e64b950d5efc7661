#!/usr/bin/python3
"""Closing the main window when no tray can show the icon: the window is
minimised instead of hidden (a hidden window could not be found again), and
closing to the tray starts to work once a tray host appears, and stops again
when it goes. With openbox, which reports minimised windows as iconic.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True

import crewdesk_e2e  # noqa: E402
import e2e_menu_helpers as menu  # noqa: E402
from harness import Session  # noqa: E402

STILL_RUNNING = menu.NL["still_running"][0]
ABOUT_TITLE = f"{menu.PRODUCT} {menu.VERSION}"


class CloseWithoutTray(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        menu.serve_probe_page()

    def session(self, **options):
        s = Session(window_manager=True, lang="nl_NL.UTF-8", **options)
        s.__enter__()
        self.addCleanup(s.close)
        return s

    def summaries(self, s, app, window):
        """The titles of every notification `app` sent so far. About's comes
        last, after all those sent before it (they arrive in order)."""
        before = len(menu.notifications_from(s, app, ABOUT_TITLE))
        menu.about(window)
        menu.wait_for_notifications(s, app, before + 1, ABOUT_TITLE)
        return [n["summary"] for n in menu.notifications_from(s, app)]

    def test_without_a_tray_host_closing_minimises_until_one_appears(self):
        s = self.session(tray=False)
        app, w = menu.start_client(s)

        w.request_close()
        menu.wait_state(w, menu.is_minimised, "minimised")
        app.assert_running()
        # The user brings it back as any minimised window.
        w.activate()
        menu.wait_state(w, menu.is_shown, "shown")

        # So does starting the program again: that start is handed over and ends.
        w.request_close()
        menu.wait_state(w, menu.is_minimised, "minimised")
        second = crewdesk_e2e.start_client(s, name="crewdesk-second")
        self.assertEqual(second.wait(timeout=menu.START_TIMEOUT_S), 0)
        menu.wait_state(w, menu.is_shown, "shown")
        self.assertEqual(self.summaries(s, app, w), [ABOUT_TITLE], "minimising tells nothing")

        # A tray host appears: the icon registers, and closing hides to the
        # tray, with the notification of the first close to the tray.
        s.start_tray()
        item = menu.tray_item_of(s, app)
        w.request_close()
        menu.wait_state(w, menu.is_hidden_to_tray, "hidden to the tray")
        menu.wait_for_notifications(s, app, 1, STILL_RUNNING)
        item.activate(0, 0)
        menu.wait_state(w, menu.is_shown, "shown")

        # The tray host goes: closing minimises again.
        s.tray.process.stop()
        menu.bus_round_trip(item)
        w.request_close()
        menu.wait_state(w, menu.is_minimised, "minimised")
        w.activate()
        menu.wait_state(w, menu.is_shown, "shown")
        self.assertEqual(self.summaries(s, app, w), [ABOUT_TITLE, STILL_RUNNING, ABOUT_TITLE])

        w.press("ctrl+q")
        self.assertEqual(app.wait(timeout=menu.STEP_TIMEOUT_S), 0)

    def test_a_watcher_that_reports_no_tray_host_counts_as_no_tray(self):
        s = self.session(tray=False)
        s.start_tray(host=False)
        app, w = menu.start_client(s)
        item = menu.tray_item_of(s, app)  # it takes the registration, but nothing shows the icon

        w.request_close()
        menu.wait_state(w, menu.is_minimised, "minimised")
        app.assert_running()

        item.click(menu.NL["tray"][1])  # the menu is still reachable over the bus
        self.assertEqual(app.wait(timeout=menu.STEP_TIMEOUT_S), 0)
        self.assertEqual(menu.notifications_from(s, app), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
