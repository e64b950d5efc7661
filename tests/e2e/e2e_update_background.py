#!/usr/bin/python3
"""The background update check and the update entries, with a client that
checks every few seconds (built with a short CREWDESK_UPDATE_INTERVAL_S, see
CMakeLists.txt): a newer version is announced once — at the top of the tray
menu, in the tray's tooltip, as a fifth entry of the menu bar and in one
notification — and choosing an entry installs it, once, or puts everything
back when that is not possible.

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
import e2e_update_helpers as h  # noqa: E402
from harness import wait_until  # noqa: E402

ANNOUNCE_TIMEOUT_S = 30  # a few background intervals on a busy machine
NORMAL_TRAY = [(h.OPEN, True), (h.QUIT, True)]


def announced_tray(version, enabled=True):
    return [(h.ENTRY.format(version), enabled), ("-", True), (h.OPEN, True), (h.QUIT, True)]


class Background(h.UpdateTestCase):
    def setUp(self):
        super().setUp()
        h.set_feed(204)
        self.program = h.start(self.session, binary=h.short_interval_binary(), args=["--een"])
        self.main = h.wait_for_handover(self.session, self.program)
        self.tray = h.tray_item(self.session, self.program)

    def wait_for_tray(self, expected, what):
        return wait_until(lambda: h.top_of_tray_menu(self.tray) == expected, h.STEP_TIMEOUT_S,
                          what=f"{what}: tray menu {expected}")

    def wait_for_notification(self, title, since):
        return wait_until(lambda: title in h.summaries(self.session, since), h.STEP_TIMEOUT_S,
                          what=f"the notification {title!r}")

    def announce(self, version, mark_notes):
        document = h.publish(self.installers.script(), version=version)
        wait_until(lambda: h.NEW_VERSION_TITLE.format(version) in h.summaries(self.session, mark_notes),
                   ANNOUNCE_TIMEOUT_S, what=f"{version} to be announced")
        self.wait_for_tray(announced_tray(version), f"{version} announced")
        return document

    def test_new_version_is_announced_once_and_a_later_one_re_texts_the_entry(self):
        self.assertEqual(h.top_of_tray_menu(self.tray), NORMAL_TRAY)
        bar_before = h.menu_bar_text_end(self.session, self.main, "bar-before")
        corner_before = h.icon_corner_colour(self.main)
        self.assertFalse(h.is_badge_orange(corner_before), f"a badge before any announcement: {corner_before}")

        self.announce("1.4.2", 0)
        self.assertEqual(h.summaries(self.session), [h.NEW_VERSION_TITLE.format("1.4.2")])
        self.assertEqual(self.tray.tooltip().title, h.TOOLTIP.format("1.4.2"))
        # The main window's icon carries the badge in its lower right corner.
        wait_until(lambda: h.is_badge_orange(h.icon_corner_colour(self.main)), h.STEP_TIMEOUT_S,
                   what=f"the badge on the window's icon (corner: {h.icon_corner_colour(self.main)})")
        # The menu bar has an entry after Help now: its texts reach much further right.
        bar_announced = wait_until(lambda: self._bar_longer_than(bar_before + 80, "bar-1.4.2"), h.STEP_TIMEOUT_S,
                                   what="a fifth entry in the menu bar")

        # The same version at the next checks changes nothing.
        mark = h.log_mark()
        wait_until(lambda: len(h.feed_requests(mark)) >= 2, ANNOUNCE_TIMEOUT_S, what="two more background checks")
        self.assertEqual(h.summaries(self.session), [h.NEW_VERSION_TITLE.format("1.4.2")])
        self.assertEqual(h.top_of_tray_menu(self.tray), announced_tray("1.4.2"))
        self.assertEqual(self.tray.tooltip().title, h.TOOLTIP.format("1.4.2"))

        # A later version re-texts the one entry and is announced again.
        self.announce("1.4.3", 1)
        self.assertEqual(h.summaries(self.session),
                         [h.NEW_VERSION_TITLE.format("1.4.2"), h.NEW_VERSION_TITLE.format("1.4.3")])
        self.assertEqual(self.tray.tooltip().title, h.TOOLTIP.format("1.4.3"))
        bar_again = h.menu_bar_text_end(self.session, self.main, "bar-1.4.3")
        self.assertLess(abs(bar_again - bar_announced), 20, "the menu bar still has one update entry")
        self.program.assert_running()
        self.assertEqual(self.installers.runs(), [], "announcing installs nothing")
        self.assertEqual(self.file_requests(), [], "announcing downloads nothing")

    def _bar_longer_than(self, width, name):
        end = h.menu_bar_text_end(self.session, self.main, name)
        return end if end > width else None

    def test_update_entries_install_once_or_put_everything_back(self):
        self.announce("1.4.2", 0)
        entry = h.ENTRY.format("1.4.2")

        # The update server is gone: the entry says so and comes back.
        crewdesk_e2e.standin("stop")
        notes = len(self.session.notifications.notifications())
        self.tray.click(entry)
        self.wait_for_notification(h.FAILED_TITLE, notes)
        self.wait_for_tray(announced_tray("1.4.2"), "entry restored after a failed fetch")
        crewdesk_e2e.standin("start")

        # The feed withdrew the version: "latest version", and the entry stays.
        h.set_feed(204)
        notes = len(self.session.notifications.notifications())
        self.tray.click(entry)
        self.wait_for_notification(h.LATEST_TITLE, notes)
        self.wait_for_tray(announced_tray("1.4.2"), "entry restored after nothing newer")
        self.assertEqual(h.summaries(self.session, notes), [h.LATEST_TITLE])

        # The menu bar's fifth entry, from the keyboard (F10 opens File; one
        # step left wraps to the last entry of the bar), starts an installation:
        # the tray entry says it is busy while the feed is asked again. The
        # installer was changed after signing: nothing runs, all comes back.
        script = self.installers.script()
        document = h.publish(script)
        with open(script, "a", encoding="utf-8") as f:
            f.write("# changed after signing\n")
        h.set_feed({"json": document, "delay_s": 4})
        mark, notes = h.log_mark(), len(self.session.notifications.notifications())
        self.main.activate()
        self.main.press("F10")
        self.main.press("Left", "Return")
        self.wait_for_tray([(h.BUSY, False), ("-", True), (h.OPEN, True), (h.QUIT, True)], "installation under way")
        wait_until(lambda: h.file_requests(mark), h.STEP_TIMEOUT_S, what="the installer's download")
        self.wait_for_tray(announced_tray("1.4.2"), "entry restored after a refused installer")
        self.assertEqual(h.summaries(self.session, notes), [h.INSTALLING_TITLE])
        self.assertEqual(self.installers.runs(), [])
        self.program.assert_running()

        # Chosen twice in quick succession: one installation.
        document = h.publish(self.installers.script())
        name = h.file_name(document)
        h.set_file(name, dict(h.file_answer(name), delay_s=2))
        mark, notes = h.log_mark(), len(self.session.notifications.notifications())
        h.click_together(self.session, self.tray, self.tray.menu().find(entry))
        self.assertEqual(self.program.wait(h.EXIT_TIMEOUT_S), 0)
        run = self.installers.wait_for_run()
        self.assertEqual(run.args, h.HANDOVER_ARGS + ["--een"])
        self.assertEqual(len(self.installers.runs()), 1)
        self.assertEqual(len(h.file_requests(mark)), 1)
        self.assertEqual(h.summaries(self.session, notes), [h.INSTALLING_TITLE])


if __name__ == "__main__":
    started = time.monotonic()
    try:
        unittest.main(verbosity=2)
    finally:
        print(f"e2e_update_background: {time.monotonic() - started:.1f} s", file=sys.stderr)
