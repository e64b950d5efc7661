#!/usr/bin/python3
"""Pop-ups of the main window: pages of the application host open in document
windows of their own (numbered, titled, sized and placed as asked, on the
program's background colour, still linked to their opener),
other hosts go to the desktop's default handler, and pop-ups to a download
address of the application become downloads of the main window.

The client runs once for the whole file; the windows are told apart by their
X role, which the client sets to the window's label.
"""

import os
import sys
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

from e2e_rand_helpers import ClientTestCase, document_windows, wait_report, window_title  # noqa: E402
from e2e_start_helpers import colour_count, pixels  # noqa: E402
from harness import wait_until  # noqa: E402

ELDERS = "elders.example.test"
DOCUMENT_TITLE = "Document — Pelmora Crewdesk"
SLOW_PAGE_S = 3
# A page of the application that answers late, so that a document window is
# seen before its page has a title.
SLOW_PAGE = {"delay_s": SLOW_PAGE_S, "content_type": "text/html; charset=utf-8",
             "body": "<!doctype html><title>Traag</title><p>Een trage pagina</p>"
                     "<script src=\"/static/app.js\"></script>"}

# A page with nothing of its own to paint, and one that never answers: all a
# window shows of them is the background under the page.
EMPTY_PAGE = {"content_type": "text/html; charset=utf-8", "body": "<!doctype html><title>Leeg</title>"}
# The program's background colour (#F5F8FC) as the X server holds a pixel: blue, green, red.
BACKGROUND_PIXEL = bytes((0xFC, 0xF8, 0xF5))
# The smallest page area a document window can be given.
MINIMUM_SIZE = (480, 360)
# Positions a page asks for (left, top): where the window's outer top-left
# corner, frame included, lands on the screen. Either coordinate may be 0,
# and (0, 0) is a position like any other.
POSITIONS = ((50, 60), (300, 200), (0, 120), (200, 0), (0, 0))


def page_title(page):
    """The title a lab page was asked for, from its reported path and query."""
    return urllib.parse.parse_qs(urllib.parse.urlsplit(page).query).get("title", [None])[0]


class DocumentWindows(ClientTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.client.set_routes(**{"/traag": SLOW_PAGE, "/leeg": EMPTY_PAGE, "/stil": "silent"})

    def document_windows(self):
        return document_windows(self.c.session)

    def new_document_window(self, before, timeout=30):
        """Waits for exactly one new document window; returns (role, XWindow)."""
        def appeared():
            self.c.program.assert_running()
            new = {r: w for r, w in self.document_windows().items() if r not in before}
            return new if new else None
        new = wait_until(appeared, timeout, what="a new document window")
        self.assertEqual(len(new), 1, sorted(new))
        return next(iter(new.items()))

    def close(self, window, role):
        window.request_close()
        wait_until(lambda: role not in self.document_windows(), 30, what=f"{role} to close")

    def size(self, window, expected):
        """Waits until the window's client area has the size (it is applied when the page asks to be shown)."""
        try:
            wait_until(lambda: tuple(window.geometry()[2:]) == expected, 30, what=f"the size {expected}")
        except AssertionError:
            self.assertEqual(tuple(window.geometry()[2:]), expected)

    # --- the tests -------------------------------------------------------------

    def test_a_document_windows_are_numbered_titled_and_sized(self):
        # The first pop-up of the run: document-0, titled before its page
        # answers, then after the page; no size asked: 1100 x 820.
        self.assertEqual(self.document_windows(), {})
        mark = self.c.mark()
        title = self.c.act("open", "/traag?venster=eerste")
        role, first = self.new_document_window({})
        self.assertEqual(role, "document-0")
        self.c.assert_still_on(title, "venster")
        self.assertEqual(first.title(), DOCUMENT_TITLE, "the page answered before the window was seen")
        self.c.wait_title(window_title("Traag"), window=first, timeout=30)
        self.size(first, (1100, 820))
        self.assertEqual(self.c.handed_over_since(mark), [])

        # Closed: the next one is still document-1. 400 x 300 asked: 720 x 560.
        self.close(first, role)
        title = self.c.act("open", "/rooster?venster=tweede", features="width=400,height=300")
        role, second = self.new_document_window({})
        self.assertEqual(role, "document-1")
        self.c.assert_still_on(title, "venster")
        self.c.wait_title(window_title("Rooster"), window=second)
        self.size(second, (720, 560))

        # 1000 x 700 stays as asked.
        title = self.c.act("open", "/rooster?venster=derde", features="width=1000,height=700")
        role, third = self.new_document_window({"document-1": second})
        self.assertEqual(role, "document-2")
        self.c.wait_title(window_title("Rooster"), window=third)
        self.size(third, (1000, 700))
        self.assertEqual(self.c.roles(), ["document-1", "document-2", "main"])
        self.close(second, "document-1")
        self.close(third, "document-2")

    def test_b_a_document_window_has_no_desktop_marker(self):
        before = self.document_windows()
        mark = self.c.mark()
        title = self.c.act("open", "/rooster?marker=document")
        role, window = self.new_document_window(before)
        self.c.wait_title(window_title("Rooster"), window=window)
        in_main = wait_report("marker", lambda r: page_title(r["pagina"]) == title, since=mark[0])
        self.assertEqual(set(in_main["markering"] or {}), {"version", "platform"})
        in_document = wait_report("marker", lambda r: r["pagina"] == "/rooster?marker=document", since=mark[0])
        self.close(window, role)
        self.assertIsNone(in_document["markering"], "a document window got the desktop marker")

    def test_c_a_pop_up_and_its_opener_talk_with_post_message(self):
        before = self.document_windows()
        title = self.c.act("open", "/bericht", features="width=520,height=400")
        role, window = self.new_document_window(before)
        self.c.wait_title(window_title("Bericht — opener aanwezig, antwoord ontvangen"), window=window)
        self.c.assert_still_on(title, "venster — bericht")
        self.size(window, (720, 560))
        self.close(window, role)

    def test_d_a_new_window_link_to_the_host_opens_a_document_window(self):
        before = self.document_windows()
        title = self.c.act("link", "/rooster?venster=link", target="_blank")
        role, window = self.new_document_window(before)
        self.c.wait_title(window_title("Rooster"), window=window)
        self.c.assert_still_on(title, "link")
        self.close(window, role)

    def test_e_pop_ups_to_another_host_go_to_the_default_handler_and_open_no_window(self):
        before = self.document_windows()
        mark = self.c.mark()
        title = self.c.act("open", f"https://{ELDERS}/?popup=open", features="width=400,height=300")
        self.c.wait_handed_over(mark, lambda a: a == f"https://{ELDERS}/?popup=open")
        self.c.assert_still_on(title, "geen venster")
        title = self.c.act("link", f"https://{ELDERS}/?popup=link", target="_blank")
        self.c.wait_handed_over(mark, lambda a: a == f"https://{ELDERS}/?popup=link")
        self.c.assert_still_on(title, "link")
        self.c.load_lab("link", "/rooster")  # the window goes on with the lab
        self.assertEqual(self.c.handed_over_since(mark),
                         [f"https://{ELDERS}/?popup=open", f"https://{ELDERS}/?popup=link"])
        self.assertEqual(self.document_windows(), before)
        self.assertEqual(self.c.requests_since(mark, host=ELDERS), [])

    def test_f_a_pop_up_to_a_download_address_downloads_in_the_main_window(self):
        downloads = self.c.session.downloads
        before = self.document_windows()
        self.assertEqual(os.listdir(downloads), [])
        mark = self.c.mark()
        title = self.c.act("open", "/download/rapport.pdf")
        self.c.assert_still_on(title, "geen venster")
        wait_until(lambda: "rapport.pdf" in os.listdir(downloads), 30, what="rapport.pdf in Downloads")
        title = self.c.act("open", "/download/rapport.pdf")
        self.c.assert_still_on(title, "geen venster")
        wait_until(lambda: "rapport (2).pdf" in os.listdir(downloads), 30, what="rapport (2).pdf in Downloads")
        self.assertEqual(self.document_windows(), before)
        self.assertEqual(len(self.c.requests_since(mark, path="/download/rapport.pdf")), 2)
        # The main window asked for it, with its own page as the referrer.
        for request in self.c.requests_since(mark, path="/download/rapport.pdf"):
            self.assertIn("title=Stap", request["headers"].get("referer", ""), request)

        # "/Download" (capital D) is no download address: a document window.
        title = self.c.act("open", "/Download/rapport.pdf")
        role, window = self.new_document_window(before)
        self.assertEqual(window.title(), DOCUMENT_TITLE)
        self.c.assert_still_on(title, "venster")
        self.close(window, role)

    def test_g_other_pop_ups_of_the_page_open_document_windows(self):
        before = self.document_windows()
        title = self.c.act("open", "about:blank", features="width=1000,height=700")
        role, window = self.new_document_window(before)
        self.c.assert_still_on(title, "venster")
        self.size(window, (1000, 700))
        self.close(window, role)

    def test_h_a_requested_position_places_the_window_there(self):
        for position in POSITIONS:
            with self.subTest(position=position):
                before = self.document_windows()
                left, top = position
                self.c.act("open", f"/rooster?positie={left}-{top}",
                           features=f"left={left},top={top},width=600,height=400")
                role, window = self.new_document_window(before)
                self.c.wait_title(window_title("Rooster"), window=window)
                self.size(window, (720, 560))
                try:
                    wait_until(lambda: tuple(window.frame_geometry()[:2]) == position, 30,
                               what=f"the window at {position}")
                except AssertionError:
                    self.assertEqual(tuple(window.frame_geometry()[:2]), position)
                finally:
                    self.close(window, role)

    def test_i_a_document_window_is_never_smaller_than_the_minimum(self):
        before = self.document_windows()
        self.c.act("open", "/rooster?venster=klein", features="width=400,height=300")
        role, window = self.new_document_window(before)
        self.c.wait_title(window_title("Rooster"), window=window)
        self.size(window, (720, 560))
        window.resize(300, 200)
        self.size(window, MINIMUM_SIZE)
        window.resize(600, 400)
        self.size(window, (600, 400))
        self.close(window, role)

    def test_j_the_background_colour_shows_under_the_page(self):
        # Before the page answers, and around a page that paints nothing.
        for path in ("/stil", "/leeg"):
            with self.subTest(path=path):
                before = self.document_windows()
                self.c.act("open", path, features="width=800,height=600")
                role, window = self.new_document_window(before)
                if path == "/leeg":
                    self.c.wait_title(window_title("Leeg"), window=window)
                self.size(window, (800, 600))
                self.c.raise_window(window)
                area = window.geometry()

                def one_colour():
                    data = pixels(self.c.session, area)
                    return data if colour_count(data) == 1 else None
                try:
                    data = wait_until(one_colour, 30, what="a page area of one colour")
                finally:
                    self.close(window, role)
                self.assertEqual(data[:3], BACKGROUND_PIXEL, f"the page area of {path} is not the background colour")


if __name__ == "__main__":
    unittest.main(verbosity=2)
