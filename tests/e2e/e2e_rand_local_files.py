#!/usr/bin/python3
"""Local files and the developer tools stay out of reach: a page of the web
application cannot read a local file (fetch, XMLHttpRequest, a frame) nor
navigate the main window to one (by script or by link), nothing of the file
reaches the page and nothing is handed to the desktop; a local page the user
drops on the window reads no other file and no other site; and no key or
menu opens the web inspector.

Runs inside tools/sandbox/run-in-sandbox.sh with the stand-in running.
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

import crewdesk_e2e  # noqa: E402
import e2e_start_helpers as start  # noqa: E402
from e2e_rand_helpers import (STEP_TIMEOUT_S, X_ERRORS, ClientTestCase, drop_on, wait_report,  # noqa: E402
                              window_title)
from harness import wait_until  # noqa: E402

SECRET = "file:///etc/passwd"

# Reads the file three ways and reports how each ended. A frame whose load
# was refused stays the page's own empty document; a frame that got the file
# would either show it or be closed to the page.
READING_PAGE = """<!doctype html><title>Bestanden</title><p>Bestanden</p>
<iframe id="kader" title="kader"></iframe>
<script src="/static/app.js"></script>
<script>
  'use strict';
  const doel = %r;
  const uit = {};
  const klaar = (naam, waarde) => {
    uit[naam] = String(waarde);
    if (['fetch', 'xhr', 'kader'].every((n) => n in uit)) meld('bestanden', uit);
  };
  fetch(doel).then((r) => r.text()).then((t) => klaar('fetch', 'gelezen: ' + t.slice(0, 20)),
                                          (e) => klaar('fetch', e.name));
  const xhr = new XMLHttpRequest();
  xhr.onload = () => klaar('xhr', 'gelezen: ' + xhr.responseText.slice(0, 20));
  xhr.onerror = () => klaar('xhr', 'fout');
  try { xhr.open('GET', doel); xhr.send(); } catch (e) { klaar('xhr', e.name); }
  const kader = document.getElementById('kader');
  kader.src = doel;
  setTimeout(() => {
    try {
      const d = kader.contentDocument;
      klaar('kader', d === null ? 'afgeschermd' : 'leeg: ' + (d.URL || '') + ' ' + d.body.textContent.slice(0, 20));
    } catch (e) {
      klaar('kader', e.name);
    }
  }, 1500);
</script>""" % SECRET


class LocalFiles(ClientTestCase):
    def test_a_page_reads_no_local_file(self):
        self.c.set_routes(**{"/bestanden": {
            "content_type": "text/html; charset=utf-8", "headers": {"Cache-Control": "no-store"},
            "body": READING_PAGE}})
        mark = self.c.mark()
        self.c.act("link", "/bestanden")
        self.c.wait_title(window_title("Bestanden"))
        seen = wait_report("bestanden", lambda r: True, since=mark[0])
        self.assertEqual(seen, {"fetch": "TypeError", "xhr": "fout", "kader": "leeg: about:blank "})
        self.assertEqual(self.c.handed_over_since(mark), [])
        self.c.load_lab("link", "/rooster", away=("/bestanden",))
        self.c.set_routes()

    def test_the_main_window_never_goes_to_a_local_file(self):
        for doe in ("go", "link"):
            with self.subTest(doe=doe):
                mark = self.c.mark()
                seen = self.c.try_and_go_on(SECRET, doe)
                self.assertEqual(seen["adres"], "SecurityError")
                self.assertEqual(self.c.handed_over_since(mark), [])
                self.assertEqual(self.c.roles(), ["main"])
        self.c.set_routes()


# A page the user keeps on disk and drops on the main window. It tries to
# read another local file and a page of another site, and reports to the
# application's report address (a request that needs no answer).
DROPPED_PAGE = """<!doctype html><title>Eigen bestand</title><p>Eigen bestand</p>
<script>
  'use strict';
  const uit = {};
  const lees = (naam, adres) => new Promise((klaar) => {
    const xhr = new XMLHttpRequest();
    xhr.onload = () => klaar(uit[naam] = 'gelezen: ' + xhr.responseText.slice(0, 20));
    xhr.onerror = () => klaar(uit[naam] = 'fout');
    try { xhr.open('GET', adres); xhr.send(); } catch (e) { klaar(uit[naam] = e.name); }
  });
  Promise.all([lees('bestand', '%s'), lees('site', 'https://elders.example.test/')]).then(() => {
    const query = new URLSearchParams({ soort: 'eigen-bestand', data: JSON.stringify(uit) });
    fetch('%s/api/meld?' + query, { mode: 'no-cors' });
  });
</script>"""


class DroppedFile(ClientTestCase):
    def test_a_local_page_dropped_on_the_window_reads_nothing_else(self):
        path = self.c.session.path("eigen-bestand.html")
        with open(path, "w", encoding="utf-8") as f:
            f.write(DROPPED_PAGE % (SECRET, crewdesk_e2e.APP_URL))
        mark = self.c.mark()
        title = window_title("Eigen bestand")
        drop_on(self.c.session, self.c.main, "file://" + path,
                arrived=lambda: self.c._title_or_none(self.c.main) == title)  # noqa: SLF001
        self.c.wait_title(title)
        seen = wait_report("eigen-bestand", lambda r: True, since=mark[0])
        # (The other site does get the request, as from any page; its answer
        # is what the page may not read.)
        self.assertEqual(seen, {"bestand": "fout", "site": "fout"})


class DeveloperTools(ClientTestCase):
    """The web inspector opens as a window of its own or docked under the
    page; either way the page's area (which the page reports) or the
    client's windows would change."""

    def client_windows(self):
        """Every titled window of the client on screen."""
        return sorted(start._owned_windows(self.c.session, self.c.program, None, visible=True),  # noqa: SLF001
                      key=lambda w: w.id)

    def context_menu(self):
        """The client's context menu on screen: a window of the client that is not the main window."""
        def shown():
            ids = self.c.session.x.xdotool("search", "--onlyvisible", "--pid", self.c.program.pid).split()
            menus = [self.c.session.x.window(int(i)) for i in ids if int(i) != self.c.main.id]
            return next((m for m in menus if m.geometry().height > 40), None)
        return wait_until(shown, STEP_TIMEOUT_S, what="the context menu", ignore=(RuntimeError,) + X_ERRORS)

    def test_no_key_or_menu_opens_the_web_inspector(self):
        # A plain page of the application, with nothing that a key acts on.
        mark = start.log_mark()
        self.c.act("link", "/rooster")
        self.c.wait_title(window_title("Rooster"))
        self.c.now_at("/rooster")
        size = wait_until(lambda: start.page_size(mark), STEP_TIMEOUT_S, what="the page's size")
        windows = self.client_windows()

        # The keys of the inspector in browsers.
        self.c.raise_window()
        self.c.main.press("ctrl+shift+i", "F12", "ctrl+shift+c", "ctrl+shift+j")
        # The page's context menu: without the developer tools its last
        # entry is "Reload" (with them, "Inspect Element").
        g = self.c.main.geometry()
        self.c.session.x.xdotool("mousemove", g.x + g.width // 2, g.y + g.height // 2, "click", "3")
        menu = self.context_menu().geometry()
        reloaded = start.log_mark()
        self.c.session.x.xdotool("mousemove", menu.x + menu.width // 2, menu.y + menu.height - 14, "click", "1")
        wait_report("marker", lambda r: r["pagina"] == "/rooster", since=reloaded)
        # The client takes its events in order: once Help > About has been
        # chosen and shown, the keys above have all been handled.
        start.handled_so_far(self.c.session, self.c.program, self.c.main)
        self.assertEqual(start.page_size(mark), size)
        self.assertEqual(self.client_windows(), windows)


if __name__ == "__main__":
    unittest.main(verbosity=2)
