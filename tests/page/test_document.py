"""The document as written, its look in the start window, and the build's placeholder."""

import re

from pagetest import DUTCH, TEXTS, PageTest

READ_DOCUMENT = """
const text = (id) => document.getElementById(id).textContent;
const one = (selector) => document.querySelectorAll(selector).length === 1;
return {
  lang: document.documentElement.lang,
  title: document.title,
  charset: document.characterSet,
  viewport: document.querySelector('meta[name=viewport]').content,
  column: [...document.body.children].filter((e) => e.tagName !== 'SCRIPT').map((e) => e.className),
  parts: [...document.querySelector('body > .paneel').children].map((e) => e.id || e.className),
  naam: document.querySelector('.merk > h1.naam').textContent,
  mark: (() => {
    const svg = document.querySelector('.merk > svg');
    const stops = [...svg.querySelectorAll('#pelmoraMark stop')];
    return {
      role: svg.getAttribute('role'), label: svg.getAttribute('aria-label'),
      viewBox: svg.getAttribute('viewBox'),
      stops: stops.map((s) => [s.getAttribute('offset'), s.getAttribute('stop-color')]),
      letter: svg.querySelector('path[fill-rule=evenodd]') !== null,
    };
  })(),
  progress: (() => {
    const b = document.querySelector('#bezig > .balk');
    return [b.getAttribute('role'), b.getAttribute('aria-label')];
  })(),
  bezig: text('bezig-tekst'),
  titel: text('offline-titel'),
  uitleg: text('offline-tekst'),
  lijst: document.getElementById('offline-lijst').children.length,
  opnieuw: text('opnieuw-tekst'),
  afsluiten: text('afsluiten-tekst'),
  voet: text('voet'),
  offlineHidden: document.getElementById('offline').hidden,
  offlineDisplay: getComputedStyle(document.getElementById('offline')).display,
  headings: one('#offline-titel:is(h2)') && one('.kaart > ul#offline-lijst.lijst'),
  buttons: [...document.querySelectorAll('.knoppen > button')].map((b) => [b.id, b.className, b.type]),
  retryIcon: [...document.querySelectorAll('#opnieuw > svg[aria-hidden=true] path')].map((p) => p.getAttribute('d')),
  outside: [...document.querySelectorAll('[src], [href], link, iframe, img, object, embed')].length,
};
"""


class Document(PageTest):
    def test_document_as_written(self):
        page = self.open(scripts=False)
        self.assertEqual(page.run(READ_DOCUMENT), {
            "lang": "nl",
            "title": "Pelmora Crewdesk",
            "charset": "UTF-8",
            "viewport": "width=device-width, initial-scale=1",
            "column": ["paneel"],
            "parts": ["merk", "bezig", "offline"],
            "naam": "Pelmora Crewdesk",
            "mark": {"role": "img", "label": "Pelmora Software", "viewBox": "0 0 64 64",
                     "stops": [["0", "#ea580c"], ["0.52", "#f59e0b"], ["1", "#fbbf24"]], "letter": True},
            "progress": ["progressbar", "Verbinden"],
            # The static texts are the Dutch ones of the script's table.
            "bezig": DUTCH["bezig"],
            "titel": DUTCH["titel"],
            "uitleg": DUTCH["uitleg"],
            "lijst": 0,
            "opnieuw": DUTCH["opnieuw"],
            "afsluiten": DUTCH["afsluiten"],
            "voet": "",
            "offlineHidden": True,
            "offlineDisplay": "none",
            "headings": True,
            "buttons": [["opnieuw", "primair", "button"], ["afsluiten", "secundair", "button"]],
            "retryIcon": ["M3 12a9 9 0 1 0 3-6.7L3 8", "M3 3v5h5"],
            "outside": 0,
        })
        self.assertEqual(page.server.requests(), [])

    def test_health_address_is_the_only_place_for_the_host(self):
        source = self.page_source()
        self.assertEqual(source.count("__CREWDESK_HOST__"), 1)
        self.assertEqual(source.count("'https://__CREWDESK_HOST__/api/health'"), 1)
        # No other address: the page loads nothing from outside.
        self.assertEqual(set(re.findall(r"https?://[^\s'\"`)]+", source)),
                         {"https://__CREWDESK_HOST__/api/health", "http://www.w3.org/2000/svg"})


READ_LAYOUT = """
const box = (selector) => {
  const r = document.querySelector(selector).getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
};
return {
  viewport: [innerWidth, innerHeight],
  scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
  page: box('body > .paneel'),
  offline: box('#offline'),
  retry: box('#opnieuw'),
  close: box('#afsluiten'),
  background: getComputedStyle(document.body).backgroundColor,
  primary: getComputedStyle(document.getElementById('opnieuw')).backgroundColor,
};
"""


class Look(PageTest):
    def test_offline_card_fits_the_start_window_in_every_language(self):
        for language in TEXTS:
            with self.subTest(language):
                page = self.open(server="drop", answers={"programmataal": {"value": language}})
                page.wait_panel("offline")
                look = page.run(READ_LAYOUT)
                self.assertEqual(look["viewport"], [460, 520])
                # The body does not scroll, so whatever overflows is lost.
                self.assertEqual(look["scroll"], [460, 520])
                self.assertGreaterEqual(look["page"]["top"], 0)
                self.assertLessEqual(look["page"]["bottom"], 520)
                self.assertLessEqual(look["offline"]["width"], 380)
                # The two buttons share the row equally.
                self.assertEqual(look["retry"]["width"], look["close"]["width"])
                self.assertEqual(look["retry"]["top"], look["close"]["top"])
                self.assertGreaterEqual(look["retry"]["height"], 40)
                # The window's own background colour is the page's.
                self.assertEqual(look["background"], "rgb(245, 248, 252)")
                self.assertEqual(look["primary"], "rgb(249, 115, 22)")
                page.close()

    def test_less_motion_when_the_desktop_asks_for_it(self):
        read = ("[getComputedStyle(document.querySelector('.balk'), '::before').animationDuration,"
                " getComputedStyle(document.getElementById('opnieuw')).transitionDuration]")
        for reduced, expected in ((False, ["1.15s", "0.12s, 0.12s, 0.08s"]), (True, ["2.4s", "0s"])):
            with self.subTest(reduced_motion=reduced):
                page = self.open(scripts=False, reduced_motion=reduced)
                self.assertEqual(page.js(read), expected)
                page.close()
