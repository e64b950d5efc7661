"""The server answers: hand-over, update notice, and a host that fails."""

from pagetest import DUTCH, PageTest


class ServerAnswers(PageTest):
    def test_reachable_at_first_attempt_hands_over_once(self):
        page = self.open(server="ok")
        page.wait("window.__test.calls.length === 2", what="the hand-over call")
        self.assertCalls(page, "programmataal", "werkomgeving_bereikbaar")
        self.assertEqual(page.panel(), "bezig")
        self.assertEqual(page.text("bezig-tekst"), DUTCH["bezig"])
        self.assertEqual(page.js("document.documentElement.lang"), "nl")

        # One probe of the health address, cache-busted with the clock, sent
        # without CORS and past any cache.
        [probe] = page.server.requests()
        self.assertEqual(probe["path"], "/api/health?t=1700000000000")
        self.assertEqual(probe["headers"].get("Sec-Fetch-Mode"), "no-cors")
        self.assertEqual(probe["headers"].get("Cache-Control"), "no-cache")

        # Nothing left behind: no time limit, no countdown, no later attempt.
        self.assertEqual(page.timers(), [])
        page.advance(120_000)
        self.assertCalls(page, "programmataal", "werkomgeving_bereikbaar")
        self.assertEqual(len(page.server.requests()), 1)
        self.assertNoPageErrors(page)

    def test_error_status_counts_as_reachable(self):
        page = self.open(server="error")
        page.wait("window.__test.calls.length === 2", what="the hand-over call")
        self.assertCalls(page, "programmataal", "werkomgeving_bereikbaar")
        self.assertEqual(page.panel(), "bezig")
        self.assertEqual(page.timers(), [])
        self.assertNoPageErrors(page)

    def test_update_found_shows_notice_and_stops_all_attempts(self):
        page = self.open(server="ok", answers={"werkomgeving_bereikbaar": {"value": "1.4.2"}})
        expected = DUTCH["bijwerken"].format(v="1.4.2")
        page.wait(f"document.getElementById('bezig-tekst').textContent === {expected!r}", what="the update notice")
        self.assertEqual(expected, "Nieuwe versie 1.4.2 wordt geïnstalleerd. Het programma start zo vanzelf opnieuw.")
        self.assertEqual(page.panel(), "bezig")

        page.online()
        page.click("opnieuw")
        page.advance(120_000)
        page.server.mode = "drop"
        page.online()
        self.assertEqual(page.text("bezig-tekst"), expected)
        self.assertEqual(page.panel(), "bezig")
        self.assertCalls(page, "programmataal", "werkomgeving_bereikbaar")
        self.assertEqual(len(page.server.requests()), 1)
        self.assertEqual(page.timers(), [])
        self.assertNoPageErrors(page)

    def test_version_is_written_as_plain_text(self):
        version = '<b id="x">2.0</b> $& $1 %s'
        page = self.open(server="ok", answers={"werkomgeving_bereikbaar": {"value": version}})
        expected = DUTCH["bijwerken"].format(v=version)
        page.wait(f"document.getElementById('bezig-tekst').textContent === {expected!r}", what="the update notice")
        self.assertEqual(page.js("document.getElementById('bezig-tekst').children.length"), 0)
        self.assertIsNone(page.js("document.getElementById('x')"))

    def test_empty_version_means_hand_over(self):
        page = self.open(server="ok", answers={"werkomgeving_bereikbaar": {"value": ""}})
        page.wait("window.__test.calls.length === 2", what="the hand-over call")
        page.online()
        page.wait("window.__test.calls.length === 3", what="a second attempt")
        self.assertEqual(page.text("bezig-tekst"), DUTCH["bezigMet"])

    def test_host_rejecting_leaves_connecting_panel_without_retry(self):
        page = self.open(server="ok", answers={"werkomgeving_bereikbaar": {"reject": "no application handle"}})
        page.wait("window.__test.calls.length === 2", what="the hand-over call")
        page.settle()
        self.assertEqual(page.panel(), "bezig")
        self.assertEqual(page.text("bezig-tekst"), DUTCH["bezig"])
        self.assertEqual(page.timers(), [])
        page.advance(120_000)
        self.assertCalls(page, "programmataal", "werkomgeving_bereikbaar")
        self.assertEqual(len(page.server.requests()), 1)
        self.assertNoPageErrors(page)
