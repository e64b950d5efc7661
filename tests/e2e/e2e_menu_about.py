#!/usr/bin/python3
"""Help › About and the interface language: the client started three times in
one desktop session, with LANG set to Dutch, English and Turkish. Each run
shows the about notification in its language, offers its tray menu in it,
and is ended another way (File › Quit, the tray's Quit, Ctrl+Q).
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True

import e2e_menu_helpers as menu  # noqa: E402
from harness import Session, wait_until  # noqa: E402

ABOUT_TITLE = f"{menu.PRODUCT} {menu.VERSION}"
MENU_BAR_HEIGHT = 20  # the top rows of the client area: the menu bar's texts


class AboutInEachLanguage(unittest.TestCase):
    menu_bars = {}  # LANG -> the pixels of the menu bar's row

    @classmethod
    def setUpClass(cls):
        menu.serve_probe_page()
        cls.session = Session(window_manager=True, tray=True, lang="C.UTF-8")
        cls.session.__enter__()
        cls.addClassCleanup(cls.session.close)

    def run_in(self, lang):
        """Starts the client in `lang`; checks the about notification (twice)
        and the tray menu; keeps a picture of the menu bar."""
        s = self.session
        texts = menu.LANGUAGES[lang]
        app, window = menu.start_client(s, lang=lang, name=f"crewdesk-{lang[:2]}")
        self.addCleanup(app.stop)

        menu.about(window)
        first, = menu.wait_for_notifications(s, app, 1)
        self.assertEqual((first["summary"], first["body"], first["actions"]), (ABOUT_TITLE, texts["about"], []))
        # Nothing is remembered between two: the second is the same again.
        menu.about(window)
        second = menu.wait_for_notifications(s, app, 2)[1]
        self.assertEqual((second["summary"], second["body"]), (ABOUT_TITLE, texts["about"]))

        item = menu.tray_item_of(s, app)
        self.assertEqual(item.menu().labels(), texts["tray"])
        self.assertEqual(item.tooltip().title, menu.PRODUCT)

        area = window.geometry()
        shot = s.screenshot(f"menu-bar-{lang[:2]}", window)
        self.menu_bars[lang] = menu.pixels(shot, (0, 0, area.width, MENU_BAR_HEIGHT))
        return app, window, item

    def test_1_dutch_and_file_quit(self):
        app, window, _item = self.run_in("nl_NL.UTF-8")
        menu.choose(window, menu.FILE, up=1)  # Bestand › Afsluiten, its last entry
        self.assertEqual(app.wait(timeout=menu.STEP_TIMEOUT_S), 0)

    def test_2_english_and_the_trays_quit(self):
        app, _window, item = self.run_in("en_GB.UTF-8")
        item.click("Quit")
        self.assertEqual(app.wait(timeout=menu.STEP_TIMEOUT_S), 0)

    def test_3_turkish_and_ctrl_q(self):
        app, window, _item = self.run_in("tr_TR.UTF-8")
        window.press("ctrl+q")
        self.assertEqual(app.wait(timeout=menu.STEP_TIMEOUT_S), 0)

    def test_4_the_menu_bar_reads_differently_in_each_language(self):
        # A loose check of the texts drawn: the same bar in three languages
        # cannot look the same. (Their words are checked through the tray's
        # menu and the notifications, which the desktop reads as text.)
        if len(self.menu_bars) != len(menu.LANGUAGES):
            self.skipTest("needs the three runs above")
        pictures = list(self.menu_bars.values())
        self.assertTrue(all(len(p) == len(pictures[0]) for p in pictures), "menu bars of different widths")
        self.assertEqual(len(set(pictures)), len(pictures), "two languages drew the same menu bar")


class SlowNotificationServer(unittest.TestCase):
    """A notification server that answers each notification only after 10 s:
    while About's notification waits for its answer, the windows and menus
    go on at once."""

    def test_the_window_and_its_menus_do_not_wait_for_the_answer(self):
        with Session(window_manager=True, tray=True, notification_reply_delay_s=10) as s:
            app, window = menu.start_client(s)
            self.addCleanup(app.stop)
            menu.about(window)
            first, = menu.wait_for_notifications(s, app, 1)

            window.press("F11")
            wait_until(window.is_fullscreen, menu.STEP_TIMEOUT_S, what="full screen")
            window.press("F11")
            wait_until(lambda: not window.is_fullscreen(), menu.STEP_TIMEOUT_S, what="full screen to end")
            # The menus: About once more, while the first still waits.
            menu.about(window)
            menu.wait_for_notifications(s, app, 2)
            self.assertFalse(s.notifications.answered(first["id"]),
                             "the window waited for the notification server's answer")
            app.assert_running()


if __name__ == "__main__":
    unittest.main(verbosity=2)
