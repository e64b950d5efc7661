#!/usr/bin/python3
"""A page of the web application cannot pass itself off as the client's own
start page, nor bring that page into the main window: it cannot move its
address to the local origin (history.pushState), cannot load a page of the
local scheme into a frame, and cannot navigate the main window to one, by
script or by link. The page sees no bridge, the program gets no command and
the built-in page never runs there (it would probe the server's health
address at once).

Each page tries one thing and then goes on to the application's "Rooster"
page (e2e_rand_helpers.TRYING_PAGE): the window arriving there shows that
the try left the page in place.

Runs inside tools/sandbox/run-in-sandbox.sh with the stand-in running.
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

from e2e_rand_helpers import ClientTestCase  # noqa: E402

HEALTH = "/api/health"   # what the built-in start page asks first, wherever it runs
LOCAL_PAGES = ("crewdesk://localhost/index.html", "crewdesk://localhost/", "crewdesk://anders.example/index.html")


class LocalOrigin(ClientTestCase):
    def test_a_remote_page_cannot_bring_the_built_in_page_into_the_main_window(self):
        for url in LOCAL_PAGES:
            for doe in ("go", "link", "frame"):
                with self.subTest(url, doe=doe):
                    mark = self.c.mark()
                    seen = self.c.try_and_go_on(url, doe)
                    self.assertEqual(seen, {"brug": "undefined", "webkit": "undefined", "adres": "SecurityError"})
                    self.assertEqual(self.c.requests_since(mark, path=HEALTH), [], "the built-in page ran")
                    self.assertEqual(self.c.handed_over_since(mark), [])
                    self.assertEqual(self.c.roles(), ["main"])
        self.c.set_routes()


if __name__ == "__main__":
    unittest.main(verbosity=2)
