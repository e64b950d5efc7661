#!/usr/bin/python3
"""The tray icon and closing the main window to the tray, with openbox and a
tray host on the session bus: the item the client registers, the way back to
a window closed to the tray (the menu's Openen, a left click), the
notification at the first close of a run, and quitting from the tray.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True

import crewdesk_e2e  # noqa: E402
import e2e_menu_helpers as menu  # noqa: E402
from harness import Session, wait_until  # noqa: E402

ICON_SIDE = 16
STILL_RUNNING, STILL_RUNNING_BODY = menu.NL["still_running"]
ABOUT_TITLE = f"{menu.PRODUCT} {menu.VERSION}"


class TrayAndCloseToTray(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        menu.serve_probe_page()
        cls.session = Session(window_manager=True, tray=True, lang="nl_NL.UTF-8")
        cls.session.__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.app, cls.window = menu.start_client(cls.session)
        cls.item = menu.tray_item_of(cls.session, cls.app)

    def test_1_the_tray_item_names_the_program_and_offers_open_and_quit(self):
        item = self.item
        self.app.assert_running()
        self.assertEqual(item.object_path, "/StatusNotifierItem")
        self.assertEqual((item.title(), item.status(), item.property("Id")), (menu.PRODUCT, "Active", "main-tray"))
        self.assertEqual(item.tooltip().title, menu.PRODUCT)

        pixmap, = item.icon_pixmap()
        self.assertEqual((pixmap.width, pixmap.height, len(pixmap.data)), (ICON_SIDE, ICON_SIDE, ICON_SIDE * ICON_SIDE * 4))
        alpha = pixmap.data[0::4]  # ARGB: every fourth byte from the first
        self.assertTrue(any(alpha) and not all(a == 0xFF for a in alpha),
                        "the icon should have a drawn shape on a transparent ground")

        entries = item.menu()
        self.assertEqual(entries.labels(), menu.NL["tray"])
        self.assertEqual([(e.enabled, e.visible, e.children) for e in entries.children], [(True, True, [])] * 2)
        self.assertEqual([r["event"] for r in self.session.tray.records() if r.get("sender_pid") == self.app.pid],
                         ["item-registered"])

    def test_2_closing_hides_the_window_and_the_tray_brings_it_back(self):
        s, w, item = self.session, self.window, self.item
        self.app.assert_running()

        w.request_close()
        menu.wait_state(w, menu.is_hidden_to_tray, "hidden to the tray")
        note, = menu.wait_for_notifications(s, self.app, 1, STILL_RUNNING)
        self.assertEqual(note["body"], STILL_RUNNING_BODY)
        self.app.assert_running()

        item.click(menu.NL["tray"][0])  # Openen
        menu.wait_state(w, menu.is_shown, "shown")
        wait_until(lambda: menu.is_active(s, w), menu.STEP_TIMEOUT_S, what="the window to have the focus")

        # A second close hides it again; a left click on the icon brings it back.
        w.request_close()
        menu.wait_state(w, menu.is_hidden_to_tray, "hidden to the tray")
        item.activate(0, 0)
        menu.wait_state(w, menu.is_shown, "shown")
        wait_until(lambda: menu.is_active(s, w), menu.STEP_TIMEOUT_S, what="the window to have the focus")

        # A minimised window is restored by the left click as well.
        w.iconify()
        menu.wait_state(w, menu.is_minimised, "minimised")
        item.activate(0, 0)
        menu.wait_state(w, menu.is_shown, "shown")

        # Notifications arrive in the order they were sent: once About's is
        # there, every one the closes sent is there too. Only the first close showed one.
        menu.about(w)
        menu.wait_for_notifications(s, self.app, 1, ABOUT_TITLE)
        self.assertEqual([n["summary"] for n in menu.notifications_from(s, self.app)], [STILL_RUNNING, ABOUT_TITLE])

    def test_3_quit_from_the_tray_ends_with_exit_code_0(self):
        self.app.assert_running()
        self.item.click(menu.NL["tray"][1])  # Afsluiten
        self.assertEqual(self.app.wait(timeout=menu.STEP_TIMEOUT_S), 0)
        registered = self.item.bus_name + self.item.object_path
        wait_until(lambda: registered not in self.session.tray.registered_items(), menu.STEP_TIMEOUT_S,
                   what="the tray item to leave")

    def test_4_before_the_hand_over_open_shows_the_main_window_and_a_new_run_notifies_again(self):
        s = self.session
        if self.app.running:
            self.skipTest("needs the first run ended (the test before)")
        # The server never answers the health probe: the start window stays.
        crewdesk_e2e.update_state(health="silent")
        app = crewdesk_e2e.start_client(s, name="crewdesk-2")
        self.addCleanup(app.stop)
        start = s.x.find_window(menu.START_WINDOW_TITLE, timeout=menu.START_TIMEOUT_S, while_running=app)
        self.assertEqual(start.pid(), app.pid)
        item = menu.tray_item_of(s, app)
        self.assertEqual(s.x.windows(menu.MAIN_TITLE, visible=True), [])

        # The main window exists, hidden, loading the web application: Openen shows it.
        item.click(menu.NL["tray"][0])
        main = menu.wait_for_main_window(s, app)
        menu.wait_state(main, menu.is_shown, "shown")

        # The first close of this run shows the notification again.
        main.request_close()
        menu.wait_state(main, menu.is_hidden_to_tray, "hidden to the tray")
        menu.wait_for_notifications(s, app, 1, STILL_RUNNING)

        item.click(menu.NL["tray"][1])
        self.assertEqual(app.wait(timeout=menu.STEP_TIMEOUT_S), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
