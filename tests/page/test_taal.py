"""The page speaks the host's language, else the browser's, else Dutch."""

from pagetest import ENGLISH, TEXTS, PageTest

# (what, answer of programmataal, navigator.language, language expected)
CHOICES = [
    ("host says nl", {"value": "nl"}, "en-US", "nl"),
    ("host says en, over the browser's tr", {"value": "en"}, "tr-TR", "en"),
    ("host says tr", {"value": "tr"}, "en-US", "tr"),
    ("host says de: unknown, so Dutch, not the browser's en", {"value": "de"}, "en-US", "nl"),
    ("host fails: the browser's en-GB", {"reject": "no application handle"}, "en-GB", "en"),
    ("host fails, browser says nothing: Dutch", {"reject": "no application handle"}, "", "nl"),
    ("host gives nothing: the browser's TR-tr, case folded", {"value": None}, "TR-tr", "tr"),
    ("host gives an empty code: the browser's", {"value": ""}, "en", "en"),
]

READ_TEXTS = """
const text = (id) => document.getElementById(id).textContent;
const items = [...document.querySelectorAll('#offline-lijst > li')];
return {
  lang: document.documentElement.lang,
  bezig: text('bezig-tekst'),
  titel: text('offline-titel'),
  uitleg: text('offline-tekst'),
  punten: items.map((li) => li.querySelector('span').textContent),
  ticks: items.map((li) => li.querySelector('svg path').getAttribute('d')),
  opnieuw: text('opnieuw-tekst'),
  afsluiten: text('afsluiten-tekst'),
};
"""


class Language(PageTest):
    def test_choice_and_every_text(self):
        for what, answer, browser, language in CHOICES:
            with self.subTest(what):
                texts = TEXTS[language]
                page = self.open(server="drop", answers={"programmataal": answer}, language=browser)
                page.wait_panel("offline")
                self.assertEqual(page.run(READ_TEXTS), {
                    "lang": language,
                    "bezig": texts["bezig"],
                    "titel": texts["titel"],
                    "uitleg": texts["uitleg"],
                    "punten": texts["punten"],
                    "ticks": ["m5 12 5 5L20 7"] * 3,
                    "opnieuw": texts["opnieuw"],
                    "afsluiten": texts["afsluiten"],
                })
                self.assertFooter(page, texts, 1, 5)

                state = page.click("opnieuw")
                self.assertEqual(state["status"], texts["bezigMet"])
                page.server.wait_for_requests(2, timeout=20)
                page.wait_panel("offline")
                self.assertFooter(page, texts, 2, 10)
                self.assertNoPageErrors(page)
                page.close()

    def test_english_footer_after_the_second_failure(self):
        page = self.open(server="drop", answers={"programmataal": {"value": "en"}})
        page.wait_panel("offline")
        page.advance(5000)
        page.server.wait_for_requests(2, timeout=20)
        page.wait_panel("offline")
        self.assertEqual(page.text("voet"), "Attempt 2 — retrying automatically in 10 s")
        self.assertEqual(page.advance(1000)["footer"], ENGLISH["poging"].format(n=2, s=9))

    def test_update_notice_in_each_language(self):
        for language, texts in TEXTS.items():
            with self.subTest(language):
                page = self.open(server="ok", answers={"programmataal": {"value": language},
                                                       "werkomgeving_bereikbaar": {"value": "1.4.2"}})
                expected = texts["bijwerken"].format(v="1.4.2")
                page.wait(f"document.getElementById('bezig-tekst').textContent === {expected!r}",
                          what="the update notice")
                page.close()
