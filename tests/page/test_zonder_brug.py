"""The page opened in an ordinary browser: no host bridge."""

from pagetest import DUTCH, TURKISH, PageTest


class WithoutBridge(PageTest):
    def test_probes_counts_down_and_stays_on_success(self):
        page = self.open(bridge=False, server="drop", language="tr-TR")
        self.assertFalse(page.js("'__CREWDESK__' in window"))
        page.wait_panel("offline")
        self.assertEqual(page.js("document.documentElement.lang"), "tr")
        self.assertEqual(page.text("offline-titel"), TURKISH["titel"])
        self.assertEqual(page.text("voet"), "1. deneme — 5 sn sonra otomatik yeniden")
        self.assertEqual(page.advance(1000)["footer"], TURKISH["poging"].format(n=1, s=4))

        # Close does nothing here.
        state = page.click("afsluiten")
        page.settle()
        self.assertEqual(page.state(), state)
        self.assertEqual(state["panel"], "offline")

        # A successful probe has no one to hand over to: the page stays.
        page.server.mode = "ok"
        self.assertEqual(page.click("opnieuw")["status"], TURKISH["bezigMet"])
        page.server.wait_for_requests(2, timeout=20)
        page.wait("window.__test.timers().length === 0", what="the probe to end")
        self.assertEqual(page.panel(), "bezig")
        self.assertEqual(page.text("bezig-tekst"), TURKISH["bezigMet"])
        page.advance(120_000)
        self.assertEqual(len(page.server.requests()), 2)
        self.assertNoPageErrors(page)

    def test_dutch_when_the_browser_names_no_language(self):
        page = self.open(bridge=False, server="ok", language="")
        page.wait("window.__test.timers().length === 0", what="the probe to end")
        self.assertEqual(page.js("document.documentElement.lang"), "nl")
        self.assertEqual(page.panel(), "bezig")
        self.assertEqual(page.text("bezig-tekst"), DUTCH["bezig"])
        self.assertNoPageErrors(page)
