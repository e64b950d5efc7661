"""The server cannot be reached: offline card, countdown and the ways back."""

from pagetest import DUTCH, PageTest


def delay_after(attempt):
    return min(5 * attempt, 30)


class Countdown(PageTest):
    def test_offline_card_counts_down_and_tries_again(self):
        page = self.open(server="drop")
        page.wait_panel("offline")
        self.assertEqual(page.text("offline-titel"), DUTCH["titel"])
        self.assertFooter(page, DUTCH, 1, 5)
        self.assertEqual(page.text("voet"), "Poging 1 — automatisch opnieuw over 5 s")
        # Only the countdown runs; the probe's time limit is gone.
        self.assertEqual(page.timers(), [{"in": 1000, "every": 1000}])

        self.assertEqual(page.advance(999)["footer"], "Poging 1 — automatisch opnieuw over 5 s")
        self.assertEqual(page.advance(1)["footer"], "Poging 1 — automatisch opnieuw over 4 s")
        for seconds in (3, 2, 1):
            state = page.advance(1000)
            self.assertEqual(state["panel"], "offline")
            self.assertEqual(state["footer"], DUTCH["poging"].format(n=1, s=seconds))

        state = page.advance(1000)
        self.assertEqual(state["panel"], "bezig")
        self.assertEqual(state["status"], "Bezig met opnieuw proberen…")
        page.server.wait_for_requests(2, timeout=20)

        page.wait_panel("offline")
        self.assertFooter(page, DUTCH, 2, 10)
        self.assertCalls(page, "programmataal")
        self.assertNoPageErrors(page)

    def test_delays_rise_by_five_seconds_up_to_thirty(self):
        page = self.open(server="drop")
        for attempt in range(1, 9):
            page.wait_panel("offline")
            delay = delay_after(attempt)
            self.assertFooter(page, DUTCH, attempt, delay)
            state = page.advance((delay - 1) * 1000)
            self.assertEqual((state["panel"], state["footer"]),
                             ("offline", DUTCH["poging"].format(n=attempt, s=1)))
            self.assertEqual(page.advance(1000)["panel"], "bezig")
            page.server.wait_for_requests(attempt + 1, timeout=20)
        self.assertNoPageErrors(page)

    def test_server_back_at_countdown_end_hands_over(self):
        page = self.open(server="drop")
        page.wait_panel("offline")
        page.server.mode = "ok"
        page.advance(5000)
        page.wait("window.__test.calls.length === 2", what="the hand-over call")
        self.assertCalls(page, "programmataal", "werkomgeving_bereikbaar")
        self.assertEqual(page.panel(), "bezig")
        self.assertEqual(page.timers(), [])


class TriggersWhileOffline(PageTest):
    def check_attempt_at_once(self, trigger):
        page = self.open(server="drop")
        page.wait_panel("offline")
        self.assertEqual(page.advance(2000)["footer"], DUTCH["poging"].format(n=1, s=3))

        # The attempt starts at once and the old countdown is gone.
        state = trigger(page)
        self.assertEqual((state["panel"], state["status"]), ("bezig", DUTCH["bezigMet"]))
        self.assertEqual(state["timers"], [{"in": 9000, "every": None}])
        page.server.wait_for_requests(2, timeout=20)

        page.wait_panel("offline")
        self.assertFooter(page, DUTCH, 2, 10)
        self.assertEqual(page.advance(9000)["footer"], DUTCH["poging"].format(n=2, s=1))

        # Back online for real: the next trigger reaches the server and hands over.
        page.server.mode = "ok"
        trigger(page)
        page.wait("window.__test.calls.length === 2", what="the hand-over call")
        self.assertCalls(page, "programmataal", "werkomgeving_bereikbaar")
        self.assertEqual(page.timers(), [])
        self.assertNoPageErrors(page)

    def test_online_event_tries_at_once(self):
        self.check_attempt_at_once(lambda page: page.online())

    def test_retry_button_tries_at_once(self):
        self.check_attempt_at_once(lambda page: page.click("opnieuw"))

    def test_close_button_only_asks_the_host_to_quit(self):
        page = self.open(server="drop")
        page.wait_panel("offline")
        page.click("afsluiten")
        page.wait("window.__test.calls.length === 2", what="the afsluiten call")
        self.assertCalls(page, "programmataal", "afsluiten")
        # The countdown goes on until the host ends the program.
        self.assertEqual(page.panel(), "offline")
        self.assertEqual(page.timers(), [{"in": 1000, "every": 1000}])
        self.assertEqual(len(page.server.requests()), 1)
        self.assertNoPageErrors(page)


class TimeLimit(PageTest):
    def test_probe_without_answer_is_aborted_after_nine_seconds(self):
        page = self.open(server="hang")
        page.server.wait_for_requests(1, timeout=20)
        self.assertEqual(page.timers(), [{"in": 9000, "every": None}])
        page.advance(8999)
        page.settle()
        self.assertEqual(page.panel(), "bezig")
        page.advance(1)
        page.wait_panel("offline")
        self.assertFooter(page, DUTCH, 1, 5)
        self.assertEqual(page.timers(), [{"in": 1000, "every": 1000}])
        self.assertNoPageErrors(page)

    def test_two_attempts_failing_together_leave_one_countdown(self):
        page = self.open(server="hang")
        page.server.wait_for_requests(1, timeout=20)
        page.online()
        page.server.wait_for_requests(2, timeout=20)

        page.advance(9000)
        page.wait_panel("offline")
        page.settle()
        self.assertFooter(page, DUTCH, 2, 10)
        self.assertEqual(page.timers(), [{"in": 1000, "every": 1000}])

        state = page.advance(10_000)
        # Attempt 3 and its time limit; no countdown keeps firing attempts.
        self.assertEqual((state["panel"], state["timers"]), ("bezig", [{"in": 9000, "every": None}]))
        page.server.wait_for_requests(3, timeout=20)
        self.assertEqual(page.advance(1000)["timers"], [{"in": 8000, "every": None}])
        self.assertEqual(len(page.server.requests()), 3)
        self.assertNoPageErrors(page)

    def test_late_failure_does_not_cover_the_update_notice(self):
        page = self.open(server="hang", answers={"werkomgeving_bereikbaar": {"value": "1.4.2"}})
        page.server.wait_for_requests(1, timeout=20)
        page.server.mode = "ok"
        page.online()
        expected = DUTCH["bijwerken"].format(v="1.4.2")
        page.wait(f"document.getElementById('bezig-tekst').textContent === {expected!r}", what="the update notice")

        page.advance(9000)  # the first probe runs out of time now
        page.settle()
        self.assertEqual(page.panel(), "bezig")
        self.assertEqual(page.text("bezig-tekst"), expected)
        self.assertEqual(page.text("voet"), "")
        self.assertEqual(page.timers(), [])
        self.assertNoPageErrors(page)
