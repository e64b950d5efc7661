#!/usr/bin/python3
"""The start window while the workspace is down: the offline card and its
countdown, the hand-over once the server comes up (without a click), the
card's close button, and the start window closed by hand.

Runs inside tools/sandbox/run-in-sandbox.sh --no-standin: the server is down
until a test starts the stand-in ("$STANDIN_CTL" start).
"""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_start_helpers as h  # noqa: E402
import crewdesk_e2e  # noqa: E402
from harness import Session, wait_until  # noqa: E402

FOOTER = re.compile(r"^Poging (\d+) \u2014 automatisch opnieuw over (\d+) s$")
CARD = {
    "offline-titel": "Geen verbinding",
    "offline-tekst": "De werkomgeving is nu niet bereikbaar. Uw gegevens staan veilig op de server; "
                     "er is niets verloren gegaan.",
    "opnieuw": "Opnieuw proberen",
    "afsluiten": "Afsluiten",
}
CHECKLIST = ["Controleer uw internetverbinding", "Werkt uw browser wel? Dan ligt het aan deze pc",
             "Blijft het zo, meld het bij uw beheerder"]
# The close button's centre in the start window (460 x 520): the layout of the
# built-in page is fixed, the button sits at the lower right of the card.
CLOSE_BUTTON_AT = (327, 409)


def footer(elements):
    """(attempt, seconds left) from the countdown line, or None while it does not show."""
    match = FOOTER.match(h.text_of(elements, "voet") or "")
    return (int(match.group(1)), int(match.group(2))) if match else None


class Countdown:
    """Reads the start page over and over and keeps every change of its
    countdown, with the moments the reading around it began and ended."""

    def __init__(self, reader, program):
        self._reader = reader
        self._program = program
        self.readings = []   # (attempt, seconds, began, ended): each change once
        self._last_began = None  # when the last reading without a change began
        self.page = None

    def read(self):
        began = time.monotonic()
        self.page = self._reader.start_page(self._program)
        ended = time.monotonic()
        now = footer(self.page) if self.page else None
        previous = self.readings[-1][:2] if self.readings else None
        if now is not None and now != previous:
            # The change happened after the previous reading began.
            self.readings.append((*now, self._last_began if self._last_began is not None else began, ended))
        self._last_began = began
        return now

    def until(self, condition, timeout, what):
        return wait_until(lambda: condition(self.read()), timeout, interval=0.02, what=what, ignore=(RuntimeError,))

    def check_attempt(self, test, attempt, first_seconds):
        """The attempt's countdown began at `first_seconds` (when the reading that
        first saw it was close enough to the one before to tell) and went down
        one second at a time."""
        seen = [r for r in self.readings if r[0] == attempt]
        test.assertTrue(seen, f"attempt {attempt} was never seen: {self.readings}")
        _, seconds, began, ended = seen[0]
        if ended - began < 0.9:
            test.assertEqual(seconds, first_seconds, f"attempt {attempt} began at {seconds} s: {self.readings}")
        values = [r[1] for r in seen]
        test.assertTrue(all(0 < v <= first_seconds for v in values), values)
        test.assertEqual(values, sorted(values, reverse=True), f"the countdown went back up: {values}")
        test.assertEqual(len(set(values)), len(values), values)


class StartWithTheWorkspaceDown(h.WorkspaceDown):

    def test_the_offline_card_counts_down_and_hands_over_without_a_click(self):
        with Session(tray=True) as s:
            reader = h.PageReader(s)
            self.addCleanup(reader.close)
            app = h.start(s, screen_reader=True)
            start = h.start_window(s, app)
            countdown = Countdown(reader, app)

            countdown.until(lambda now: now is not None, h.START_TIMEOUT_S, "the offline card")
            page = countdown.page
            for element_id, text in CARD.items():
                self.assertEqual(h.text_of(page, element_id), text, element_id)
            self.assertEqual(page["offline-lijst"]["items"], CHECKLIST)
            self.assertNotIn("bezig-tekst", page)  # the connecting panel is hidden
            self.assertEqual(h.visible_windows(s, app), [h.PRODUCT])

            # It counts down to the second attempt, which waits 10 seconds.
            countdown.until(lambda now: now is not None and now[0] == 2, 15, "the second attempt")
            countdown.check_attempt(self, 1, 5)
            self.assertGreaterEqual(len([r for r in countdown.readings if r[0] == 1]), 3, countdown.readings)

            # On screen: a drawn card whose countdown line changes while the
            # rest of the card stays as it is.
            window = start.geometry()
            shot = h.pixels(s, window)
            h.save_png(shot, window, s.path("logs", "offline-card.png"))
            self.assertGreater(h.colour_count(shot), 100, "the start window is flat")
            page = countdown.page
            # The card's title and text (its icons, drawn again after every
            # attempt, may still settle by a shade).
            card = _around(page["offline-titel"]["extents"], page["offline-tekst"]["extents"])
            line = _row(page["voet"]["extents"], window)
            card_before = _steady(s, card)
            line_before = h.pixels(s, line)
            seconds = countdown.read()[1]
            countdown.until(lambda now: now is not None and now[1] < seconds, 5, "the next second")
            wait_until(lambda: h.changed_pixels(line_before, h.pixels(s, line)) > 20, 5,
                       what="the countdown line to change on screen")
            card_after = _steady(s, card)
            self.assertIsNone(h.changed_area(card_before, card_after, card[2]),
                              f"the card {card} changed with the countdown")
            countdown.check_attempt(self, 2, 10)

            # The server comes up: the next attempt hands over on its own.
            crewdesk_e2e.standin("start")
            wait_until(lambda: h.gone(start), h.START_TIMEOUT_S, what="the start window to be closed")
            main = h.built_in_main_window(s, app)
            self.assertEqual(len(h.visible_windows(s, app)), 1)
            paths = [r.get("path") for r in crewdesk_e2e.requests()]
            self.assertIn("/api/health", paths)
            self.assertIn("/updater/linux-x86_64/latest.json", paths)
            self.assertTrue(main.is_viewable())
            app.assert_running()

    def test_after_a_start_offline_the_hand_over_shows_the_application(self):
        with Session(tray=True) as s:
            reader = h.PageReader(s)
            self.addCleanup(reader.close)
            app = h.start(s, screen_reader=True)
            h.start_window(s, app)
            reader.wait_for_start_page(app, lambda e: footer(e) is not None, what="the offline card")
            crewdesk_e2e.standin("start")
            h.main_window(s, app)
            marker = h.wait_for_report("marker")
            self.assertEqual(marker["markering"], {"version": "1.4.1", "platform": "linux"})

    def test_the_close_button_of_the_offline_card_ends_the_program(self):
        with Session(tray=True) as s:
            reader = h.PageReader(s)
            self.addCleanup(reader.close)
            app = h.start(s, screen_reader=True)
            start = h.start_window(s, app)
            page = reader.wait_for_start_page(app, lambda e: footer(e) is not None, what="the offline card")

            origin = start.geometry()
            x, y = origin.x + CLOSE_BUTTON_AT[0], origin.y + CLOSE_BUTTON_AT[1]
            bx, by, bw, bh = page["afsluiten"]["extents"]
            self.assertTrue(bx < x < bx + bw and by < y < by + bh,
                            f"the close button is at {page['afsluiten']['extents']}, not at {(x, y)}")
            s.x.xdotool("mousemove", x, y, "click", "1")
            self.assertEqual(app.wait(timeout=h.STEP_TIMEOUT_S), 0)

    def test_closing_the_start_window_leaves_the_program_running(self):
        with Session(tray=True) as s:
            reader = h.PageReader(s)
            self.addCleanup(reader.close)
            app = h.start(s, screen_reader=True)
            start = h.start_window(s, app)
            reader.wait_for_start_page(app, lambda e: footer(e) is not None, what="the offline card")

            # A second start on the start window shows the main window at once
            # (with whatever it could load); the start window stays.
            self.assertEqual(h.second_start(s), 0)
            main = h.built_in_main_window(s, app)
            self.assertTrue(start.is_viewable())

            # Closing the start window by its title bar closes only that window.
            start.request_close()
            wait_until(lambda: h.gone(start), h.STEP_TIMEOUT_S, what="the start window to be closed")
            app.assert_running()
            self.assertTrue(main.is_viewable())
            s.tray.wait_for_item(lambda item: item.owner_pid() == app.pid, timeout=h.STEP_TIMEOUT_S)


def _steady(session, rect):
    """The area's pixels once two readings in a row agree: the screen may
    still be catching up with the page (a paint under way)."""
    previous = [None]

    def same():
        now = h.pixels(session, rect)
        agreed = previous[0] is not None and h.changed_pixels(previous[0], now) == 0
        previous[0] = now
        return now if agreed else None
    return wait_until(same, 10, interval=0.2, what="the area to be drawn completely")


def _around(first, last):
    """The rectangle from the top left of `first` to the bottom right of `last`."""
    x, y = first[0], first[1]
    return (x, y, last[0] + last[2] - x, last[1] + last[3] - y)


def _row(element, window):
    """The element's line across the whole width of the window."""
    return (window.x, element[1], window.width, element[3])


if __name__ == "__main__":
    unittest.main(verbosity=2)
