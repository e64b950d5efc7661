#!/usr/bin/python3
"""The menu bar's keyboard shortcuts and its Edit and View entries, on the real
client: one run, with openbox, the probe page at the start address; the
client ends with Ctrl+Q at the last step.

Zoom is read from the page: in a window of the same size, a page zoomed to
factor f is (window width / f) CSS pixels wide.
"""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True

import e2e_menu_helpers as menu  # noqa: E402
from harness import Session, wait_until  # noqa: E402


class MenuKeys(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        menu.serve_probe_page()
        cls.session = Session(window_manager=True, tray=True, lang="nl_NL.UTF-8")
        cls.session.__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.app, cls.window = menu.start_client(cls.session)

    def setUp(self):
        self.app.assert_running()

    # --- View: zoom ------------------------------------------------------------

    def zoom_key(self, key, factor):
        """Presses `key` and waits until the page is as wide as at `factor`."""
        expected = self.width / factor
        self.window.press(key)
        wait_until(lambda: abs(menu.page_width() - expected) <= 1, menu.STEP_TIMEOUT_S,
                   what=f"{key}: a page {expected:.1f} px wide (zoom {factor:g}; last reported: {menu.page_width()})")

    def test_1_zoom_keys_step_by_tenths_between_half_and_double_and_ctrl_0_resets(self):
        self.width = self.window.geometry().width
        # At zoom 1 the page is exactly as wide as the window's client area.
        wait_until(lambda: menu.page_width() == self.width, menu.STEP_TIMEOUT_S,
                   what=f"the page to report the window's width {self.width} (last: {menu.page_width()})")

        # Every key of the three that mean "zoom in", and both of "zoom out" and "actual size".
        self.zoom_key("ctrl+plus", 1.1)
        self.zoom_key("ctrl+equal", 1.2)
        self.zoom_key("ctrl+KP_Add", 1.3)
        self.zoom_key("ctrl+minus", 1.2)
        self.zoom_key("ctrl+0", 1.0)
        self.zoom_key("ctrl+KP_Subtract", 0.9)
        self.zoom_key("ctrl+KP_0", 1.0)

        # Ten steps in reach 200 %; an eleventh stays there, so one step out is 190 %.
        for step in range(1, 11):
            self.zoom_key("ctrl+plus", 1.0 + step / 10)
        self.window.press("ctrl+plus")
        self.zoom_key("ctrl+minus", 1.9)
        self.zoom_key("ctrl+0", 1.0)

        # Five steps out reach 50 %; a sixth stays there, so one step in is 60 %.
        for step in range(1, 6):
            self.zoom_key("ctrl+minus", 1.0 - step / 10)
        self.window.press("ctrl+minus")
        self.zoom_key("ctrl+plus", 0.6)
        self.zoom_key("ctrl+0", 1.0)

    # --- View: full screen and reload -------------------------------------------

    def test_2_f11_switches_full_screen_on_and_off(self):
        before = self.window.geometry()
        self.assertFalse(self.window.is_fullscreen())
        screen = (0, 0, *self.session.x.screen_size())

        self.window.press("F11")
        wait_until(lambda: self.window.is_fullscreen() and tuple(self.window.geometry()) == screen,
                   menu.STEP_TIMEOUT_S, what="full screen over the whole screen")

        self.window.press("F11")
        wait_until(lambda: not self.window.is_fullscreen() and self.window.geometry() == before,
                   menu.STEP_TIMEOUT_S, what=f"the window back at {before} (now {self.window.geometry()})")

    def test_2b_a_second_f11_before_the_first_took_effect_undoes_it(self):
        # Both presses reach the client while the window manager is held still,
        # so the first is not confirmed when the second comes: the second
        # must ask for the opposite of the first, not for the same again.
        before = self.window.geometry()
        self.assertFalse(self.window.is_fullscreen())
        sent = len(menu.notifications_from(self.session, self.app))
        self.session.window_manager.signal(signal.SIGSTOP)
        try:
            self.window.press("F11", "F11")
            # The client takes keys in order: once About (chosen after the two
            # presses) has sent its notification, both presses were handled
            # and their requests wait at the window manager.
            menu.about(self.window)
            menu.wait_for_notifications(self.session, self.app, sent + 1)
        finally:
            self.session.window_manager.signal(signal.SIGCONT)
        # The window manager takes requests in order: once it has taken this
        # one, sent after the client's, it has taken the client's too.
        self.window.change_state(add=("above",))
        wait_until(lambda: "_NET_WM_STATE_ABOVE" in self.window.net_wm_state(), menu.STEP_TIMEOUT_S,
                   what="the window manager to catch up")
        self.assertFalse(self.window.is_fullscreen(), "two presses of F11 ended in full screen")
        self.window.change_state(remove=("above",))
        wait_until(lambda: not self.window.is_fullscreen() and self.window.geometry() == before,
                   menu.STEP_TIMEOUT_S, what=f"the window at {before} (now {self.window.geometry()})")

    def test_3_ctrl_r_reloads_the_page(self):
        loads = len(menu.reports("geladen"))
        self.window.press("ctrl+r")
        wait_until(lambda: len(menu.reports("geladen")) == loads + 1, menu.STEP_TIMEOUT_S,
                   what="the page to load again")
        self.app.assert_running()

    # --- Edit: the editing entries act on the page's focused field ------------------

    def edit(self, up=0, down=0, value=None, kind=None):
        """Chooses an entry of the Edit menu and waits for the text field's report."""
        before = len(menu.reports("invoer"))
        menu.choose(self.window, menu.EDIT, up=up, down=down)
        report = wait_until(lambda: menu.reports("invoer")[before:], menu.STEP_TIMEOUT_S,
                            what=f"an edit of the text field (up={up}, down={down})")[0]
        self.assertEqual((report["waarde"], report["soort"]), (value, kind))

    def test_4_edit_menu_entries_cut_copy_paste_undo_redo_and_select_all_in_the_page(self):
        # The text field fills the page: a click in the middle of the window puts the caret in it.
        area = self.window.geometry()
        menu.click(self.session, area.x + area.width // 2, area.y + area.height // 2)
        text = menu.PROBE_TEXT
        # Edit: Undo, Redo, separator, Cut, Copy, Paste, Select All.
        select_all, paste, copy, cut = dict(up=1), dict(up=2), dict(up=3), dict(up=4)
        undo, redo = dict(down=1), dict(down=2)

        menu.choose(self.window, menu.EDIT, **select_all)
        self.edit(**cut, value="", kind="deleteByCut")
        self.edit(**paste, value=text, kind="insertFromPaste")
        self.edit(**undo, value="", kind="historyUndo")
        self.edit(**redo, value=text, kind="historyRedo")
        # The caret is at the end: a second paste doubles the text.
        self.edit(**paste, value=text + text, kind="insertFromPaste")
        # Copy the doubled text; pasting over the selection keeps it, pasting again doubles it.
        menu.choose(self.window, menu.EDIT, **select_all)
        menu.choose(self.window, menu.EDIT, **copy)
        self.edit(**paste, value=text + text, kind="insertFromPaste")
        self.edit(**paste, value=4 * text, kind="insertFromPaste")

    # --- File: print and quit ------------------------------------------------------

    def test_5_ctrl_p_opens_the_print_dialog_of_the_page(self):
        def dialogs():
            found = []
            for w in self.session.x.windows(visible=True):
                transient = w.raw.get_wm_transient_for()
                if w.pid() == self.app.pid and transient is not None and transient.id == self.window.id:
                    found.append(w)
            return found

        self.assertEqual(dialogs(), [])
        self.window.press("ctrl+p")
        dialog = wait_until(dialogs, menu.START_TIMEOUT_S, what="a dialog over the main window")[0]
        dialog.press("Escape")
        wait_until(lambda: not dialogs(), menu.STEP_TIMEOUT_S, what="the print dialog to close")
        self.app.assert_running()

    def test_9_ctrl_q_ends_the_program_with_exit_code_0(self):
        self.window.press("ctrl+q")
        self.assertEqual(self.app.wait(timeout=menu.STEP_TIMEOUT_S), 0)
        self.assertEqual(self.session.x.windows(menu.MAIN_TITLE, visible=False), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
