#!/usr/bin/python3
"""A page of the web application cannot pass itself off as the client's own
start page, nor bring that page into the main window: it cannot move its
address to the local origin (history.pushState), cannot load a page of the
local scheme into a frame, and cannot navigate the main window to one, by
script or by link. The page sees no bridge, the program gets no command and
the built-in page never runs there (it would probe the server's health
address at once).

Each page tries one thing and then, a moment later, goes on to the
application's "Rooster" page: the window arriving there shows that the try
left the page in place (a page replaced by the built-in one never goes on).

Runs inside tools/sandbox/run-in-sandbox.sh with the stand-in running.
"""

import json
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

from e2e_rand_helpers import ClientTestCase, wait_report, window_title  # noqa: E402

HEALTH = "/api/health"   # what the built-in start page asks first, wherever it runs
LOCAL_PAGES = ("crewdesk://localhost/index.html", "crewdesk://localhost/", "crewdesk://anders.example/index.html")

# One try, then on to /rooster after a moment. `doe` is "go" (location.assign),
# "link" (a link the page clicks) or "frame" (an iframe of the address).
TRYING_PAGE = """<!doctype html><title>Poging</title><p>Poging</p>
<a id="link" href="#">link</a><iframe id="kader" title="kader"></iframe>
<script src="/static/app.js"></script>
<script>
  'use strict';
  const doel = {doel};
  const doe = {doe};
  const gezien = {{ brug: typeof window.__CREWDESK__, webkit: typeof window.webkit }};
  try {{
    history.pushState(null, '', doel);
    gezien.adres = location.href;
  }} catch (fout) {{
    gezien.adres = fout.name;
  }}
  meld('poging', gezien);
  if (doe === 'frame') {{
    document.getElementById('kader').src = doel;
  }} else if (doe === 'link') {{
    document.getElementById('link').href = doel;
    document.getElementById('link').click();
  }} else {{
    location.assign(doel);
  }}
  setTimeout(() => location.assign('/rooster'), 1500);
</script>"""


class LocalOrigin(ClientTestCase):
    def test_a_remote_page_cannot_bring_the_built_in_page_into_the_main_window(self):
        for url in LOCAL_PAGES:
            for doe in ("go", "link", "frame"):
                with self.subTest(url, doe=doe):
                    self.c.set_routes(**{"/poging": {
                        "content_type": "text/html; charset=utf-8", "headers": {"Cache-Control": "no-store"},
                        "body": TRYING_PAGE.format(doel=json.dumps(url), doe=json.dumps(doe))}})
                    mark = self.c.mark()
                    self.c.act("link", "/poging")
                    self.c.wait_title(window_title("Rooster"))
                    self.c.now_at("/rooster")
                    seen = wait_report("poging", lambda r: True, since=mark[0])
                    self.assertEqual(seen, {"brug": "undefined", "webkit": "undefined", "adres": "SecurityError"})
                    self.assertEqual(self.c.requests_since(mark, path=HEALTH), [], "the built-in page ran")
                    self.assertEqual(self.c.handed_over_since(mark), [])
                    self.assertEqual(self.c.roles(), ["main"])
        self.c.set_routes()


if __name__ == "__main__":
    unittest.main(verbosity=2)
