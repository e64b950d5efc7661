"""The start page as the offline card: loaded by the program in place of an
address of the web application that could not be shown, with a prelude that
names the language, the attempt and the address to go back to."""

import json

from pagehost import PAGE_URL
from pagetest import DUTCH, ENGLISH, TURKISH, PageTest


def card(taal="en", poging=1, terug="{origin}/rooster?week=3"):
    return {"taal": taal, "poging": poging, "terug": terug}


class OfflineCard(PageTest):
    def back_at(self, page, path):
        """Waits until the view shows the health server's `path`: the card went back."""
        target = page.server.origin + path
        page.wait(f"document.URL === {json.dumps(target)}", what=f"the card to go back to {path}")

    def test_opens_on_the_card_with_the_attempt_language_and_no_close_button(self):
        for taal, texts, poging in (("en", ENGLISH, 1), ("tr", TURKISH, 3), ("nl", DUTCH, 7)):
            with self.subTest(taal=taal):
                page = self.open(server="drop", bridge=False, card=card(taal, poging))
                state = page.state()
                self.assertEqual(state["panel"], "offline")
                self.assertEqual(state["footer"], texts["poging"].format(n=poging, s=min(5 * poging, 30)))
                self.assertEqual(page.js("document.documentElement.lang"), taal)
                self.assertEqual(page.js("document.title"), texts["titel"])
                self.assertEqual(page.text("offline-titel"), texts["titel"])
                self.assertEqual(page.text("offline-tekst"), texts["uitleg"])
                self.assertEqual(page.js("[...document.querySelectorAll('#offline-lijst li')].map(li => li.textContent)"),
                                 texts["punten"])
                self.assertEqual(page.text("opnieuw-tekst"), texts["opnieuw"])
                self.assertEqual(page.js("getComputedStyle(document.getElementById('afsluiten')).display"), "none")
                self.assertNotEqual(page.js("getComputedStyle(document.getElementById('opnieuw')).display"), "none")
                # The load it stands in for has just failed: no probe yet, only the countdown.
                self.assertEqual(state["timers"], [{"in": 1000, "every": 1000}])
                self.assertEqual(page.server.requests(), [])
                self.assertNoPageErrors(page)

    def test_counts_down_probes_and_goes_back_once_the_host_answers(self):
        page = self.open(server="drop", bridge=False, card=card("nl", 2))
        self.assertEqual(page.advance(9000)["footer"], DUTCH["poging"].format(n=2, s=1))
        state = page.advance(1000)
        self.assertEqual((state["panel"], state["status"]), ("bezig", DUTCH["bezigMet"]))
        page.server.wait_for_requests(1, timeout=20)
        self.assertEqual(page.server.requests()[0]["path"].split("?")[0], "/api/health")
        # Still down: the next attempt waits as the start window's would.
        page.wait_panel("offline")
        self.assertFooter(page, DUTCH, 3, 15)
        self.assertEqual(page.js("document.URL"), PAGE_URL)  # no navigation while down

        page.server.mode = "ok"
        page.advance(15000)
        self.back_at(page, "/rooster?week=3")
        self.assertEqual([r["path"].split("?")[0] for r in page.server.requests()],
                         ["/api/health", "/api/health", "/rooster"])

    def test_the_retry_button_and_the_online_event_try_at_once(self):
        for trigger in ("button", "online"):
            with self.subTest(trigger=trigger):
                page = self.open(server="ok", bridge=False, card=card("en", 6))
                state = page.click("opnieuw") if trigger == "button" else page.online()
                self.assertEqual((state["panel"], state["status"]), ("bezig", ENGLISH["bezigMet"]))
                self.back_at(page, "/rooster?week=3")

    def test_never_uses_a_bridge_that_is_there(self):
        page = self.open(server="ok", bridge=True, card=card("en", 1))
        page.click("opnieuw")
        self.back_at(page, "/rooster?week=3")
        self.assertEqual(page.calls(), [])

    def test_a_server_that_answers_with_an_error_counts_as_there(self):
        page = self.open(server="error", bridge=False, card=card("en", 1))
        page.advance(5000)
        self.back_at(page, "/rooster?week=3")

    def test_a_prelude_that_is_not_whole_leaves_the_start_page(self):
        broken = [card(poging=0), card(poging=1.5), card(poging="2"), card(terug=""), card(terug=None),
                  {"taal": "en", "poging": 2}]
        for values in broken:
            with self.subTest(values=values):
                page = self.open(server="drop", bridge=True, card=values)
                page.wait_panel("offline")
                # The start page's own course: it asked for the language first.
                self.assertCalls(page, "programmataal")
                self.assertFooter(page, DUTCH, 1, 5)
                self.assertNotEqual(page.js("getComputedStyle(document.getElementById('afsluiten')).display"), "none")
                self.assertNoPageErrors(page)
