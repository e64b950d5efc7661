#!/usr/bin/python3
"""A page of the web application cannot pass itself off as the client's own
start page, nor bring that page into the main window: it cannot move its
address to the local origin (history.pushState), cannot load a page of the
local scheme into a frame, and cannot navigate the main window to one, by
script or by link. The page sees no bridge, the program gets no command and
the built-in page never runs there (it would probe the server's health
address at once). And the start window itself shows nothing but its page,
whatever a user drops on it.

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

import crewdesk_e2e  # noqa: E402
import e2e_start_helpers as start  # noqa: E402
from e2e_rand_helpers import ClientTestCase, DesktopOpener, drop_on  # noqa: E402
from harness import Session, wait_until  # noqa: E402

HEALTH = "/api/health"   # what the built-in start page asks first, wherever it runs
# What a user might drag onto the start window: a page of the application,
# another site, a local file.
DROPPED = (crewdesk_e2e.APP_URL + "/rooster", "https://elders.example.test/", "file:///etc/passwd")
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


class StartWindow(unittest.TestCase):
    """The start window shows its own page and nothing else; its page is
    built in, so what a user can do to it from outside is drop a link or a
    file on it."""

    def tearDown(self):
        crewdesk_e2e.write_state({})

    def test_what_is_dropped_on_the_start_window_leaves_its_page_in_place(self):
        # The server takes the health probe and does not answer yet: the
        # start window stays, connecting.
        crewdesk_e2e.write_state({"health": "silent"})
        with Session(window_manager=True, tray=True) as s:
            opener = DesktopOpener(s)
            mark = start.log_mark()
            app = start.start(s)
            window = start.start_window(s, app)
            wait_until(lambda: [e for e in crewdesk_e2e.requests()[mark:] if e.get("path") == HEALTH],
                       start.START_TIMEOUT_S, what="the start page to probe the server")
            for uri in DROPPED:
                drop_on(s, window, uri)
            # The server answers now: the page still in the window hands over.
            crewdesk_e2e.write_state({})
            start.main_window(s, app)
            wait_until(lambda: start.gone(window), start.STEP_TIMEOUT_S, what="the start window to close")
            asked = {(e["host"], e["path"]) for e in crewdesk_e2e.requests()[mark:] if "host" in e}
            self.assertNotIn((crewdesk_e2e.APP_HOST, "/rooster"), asked)
            self.assertNotIn("elders.example.test", {host for host, _ in asked})
            self.assertEqual(opener.opened(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
