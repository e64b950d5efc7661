#!/usr/bin/python3
"""What a page of another site inside the application may start outside its
page: a frame of another host opens no window, no browser and no mail
program, and opens no file it downloads, unless the user just clicked in it;
one click starts one thing. The application's own page still opens its
windows by script.

The frame is the lab page served by the other host, inside the application's
/iframe page; with auto=1 it acts as it loads (no gesture), otherwise a click
in the frame triggers it. The client runs once for the whole file.
"""

import os
import sys
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

from e2e_rand_helpers import ClientTestCase, document_windows, wait_report, window_title  # noqa: E402
from harness import wait_until  # noqa: E402

APP = "https://crewdesk.test"
ELDERS = "elders.example.test"
SAVED = "Bestand opgeslagen in Downloads"  # the client speaks Dutch in C.UTF-8
# The iframe of /iframe spans the page's width, about 120 to 360 pixels below
# the top of the page; the lab page inside covers it all.
FRAME_Y = 250


def frame_lab(do, url, title, target=None, auto=False, times=None):
    """The other host's lab page with this action."""
    params = [("do", do), ("url", url), ("title", title)]
    if target is not None:
        params.append(("target", target))
    if auto:
        params.append(("auto", "1"))
    if times is not None:
        params.append(("times", str(times)))
    return f"https://{ELDERS}/lab?" + urllib.parse.urlencode(params, quote_via=urllib.parse.quote)


# A page of the application that the lab steps do not redirect.
OWN_PAGE = {"content_type": "text/html; charset=utf-8", "body": "<!doctype html><title>Eigen</title><p>Eigen pagina</p>"}


class AForeignFrame(ClientTestCase):
    def in_frame(self, do, url, target=None, auto=False, times=None):
        """Shows the application's /iframe page with the other host's lab page
        inside, acting on `url`; returns the mark before it once the frame's
        page ran (and, with `auto`, acted)."""
        title = self.c.next_title("Kader")
        mark = self.c.mark()
        src = frame_lab(do, url, title, target, auto, times)
        self.c.act("link", "/iframe?src=" + urllib.parse.quote(src, safe=""))
        self.c.wait_title(window_title("Iframe"))
        self.c.now_at("/iframe")

        def its_title(r):
            return urllib.parse.parse_qs(urllib.parse.urlsplit(r["pagina"]).query).get("title") == [title]
        wait_report("marker", its_title, since=mark[0])
        if auto and do != "go":  # a navigation may cut its own report off
            self.acted(mark, url)
        return mark

    def acted(self, mark, url):
        """The frame's report of its action on `url`: the outcome."""
        return wait_report("lab", lambda r: r["url"] == url, since=mark[0])["uitkomst"]

    def click_in_frame(self):
        g = self.c.main.geometry()
        self.c.click_at(g.width // 2, FRAME_Y)

    def settle(self):
        """A full page load of the main window after the steps: whatever they
        started has reached the desktop by then."""
        self.c.load_lab("link", "/rooster")

    def new_document_windows(self, before):
        return {r: w for r, w in document_windows(self.c.session).items() if r not in before}

    def close_all(self, windows):
        for role, window in windows.items():
            window.request_close()
            wait_until(lambda r=role: r not in document_windows(self.c.session), 30, what=f"{role} to close")

    # --- the tests -------------------------------------------------------------

    def test_a_window_open_needs_a_click_in_the_frame_and_gets_one_window(self):
        before = document_windows(self.c.session)
        mark = self.in_frame("open", f"{APP}/rooster?kader=vanzelf", auto=True)
        self.assertEqual(self.acted(mark, f"{APP}/rooster?kader=vanzelf"), "geen venster")

        mark = self.in_frame("open", f"{APP}/rooster?kader=klik")
        self.click_in_frame()
        self.assertEqual(self.acted(mark, f"{APP}/rooster?kader=klik"), "venster")
        new = wait_until(lambda: self.new_document_windows(before), 30, what="the frame's document window")
        self.c.wait_title(window_title("Rooster"), window=next(iter(new.values())))
        self.settle()
        self.assertEqual(sorted(self.new_document_windows(before)), sorted(new))
        self.assertEqual(len(new), 1, sorted(new))
        self.close_all(new)
        # The frame's pop-ups asked the application for the clicked page only.
        asked = [r["query"] for r in self.c.requests_since(mark, host="crewdesk.test", path="/rooster")]
        self.assertEqual(asked, ["kader=klik"])

    def test_b_a_loop_of_window_opens_to_another_host_launches_the_browser_once_per_click(self):
        before = document_windows(self.c.session)
        mark = self.in_frame("open", f"https://{ELDERS}/?lus=vanzelf", auto=True, times=5)
        self.assertEqual(self.acted(mark, f"https://{ELDERS}/?lus=vanzelf"), "0 van 5")

        self.in_frame("open", f"https://{ELDERS}/?lus=klik", times=5)
        self.click_in_frame()
        self.c.wait_handed_over(mark, lambda a: "lus=klik" in a)
        self.settle()
        self.assertEqual(self.c.handed_over_since(mark), [f"https://{ELDERS}/?lus=klik&keer=0"])
        self.assertEqual(self.new_document_windows(before), {})

    def test_c_a_scripted_click_on_a_mail_link_launches_nothing_a_real_click_once(self):
        before = document_windows(self.c.session)
        mark = self.c.mark()
        for target in ("_self", "_top", "_blank"):
            with self.subTest(target=target):
                self.in_frame("link", f"mailto:vanzelf{target}@example.test", target=target, auto=True)
        # A click in the frame hands the address over once, also where the
        # link would open a new window (which could not show it).
        for target in ("_self", "_blank"):
            self.in_frame("link", f"mailto:klik{target}@example.test", target=target)
            self.click_in_frame()
            self.c.wait_handed_over(mark, lambda a, t=target: a == f"mailto:klik{t}@example.test")
        self.settle()
        self.assertEqual(self.c.handed_over_since(mark),
                         ["mailto:klik_self@example.test", "mailto:klik_blank@example.test"])
        self.assertEqual(self.new_document_windows(before), {})

    def test_d_the_application_s_own_page_still_opens_windows_by_script(self):
        # The application's lab page acts as it loads, without a click: its
        # window.open, and a script's click on its link to a new window. The
        # page it opens is one the lab step leaves alone (the step sends the
        # application's own pages to the new lab page until it ends).
        self.c.set_routes(**{"/eigen": OWN_PAGE})
        self.addCleanup(self.c.set_routes)
        for do, target, outcome in (("open", None, "venster"), ("link", "_blank", "link")):
            with self.subTest(do=do):
                before = document_windows(self.c.session)
                mark = self.c.mark()
                self.c.load_lab(do, f"/eigen?eigen={do}", target=target, auto_outcome=outcome)
                new = wait_until(lambda b=before: self.new_document_windows(b), 30, what="the page's document window")
                self.assertEqual(len(new), 1, sorted(new))
                self.c.wait_title(window_title("Eigen"), window=next(iter(new.values())))
                self.close_all(new)
                self.assertEqual(self.c.handed_over_since(mark), [])

    def test_e_a_download_the_frame_starts_without_a_click_is_saved_and_notified_not_opened(self):
        downloads = self.c.session.downloads
        notes = self.c.session.notifications
        mark = self.c.mark()
        notified = len(notes.notifications())
        self.in_frame("go", f"{APP}/download/kader-vanzelf.pdf", auto=True)
        wait_until(lambda: len(notes.notifications()) > notified, 30, what="the download's notification")
        note = notes.notifications()[notified]
        self.assertEqual((note["summary"], note["body"]), (SAVED, "kader-vanzelf.pdf"))
        self.assertTrue(os.path.isfile(os.path.join(downloads, "kader-vanzelf.pdf")), os.listdir(downloads))
        self.assertTrue(self.c.opener.handles(os.path.join(downloads, "kader-vanzelf.pdf")))

        # A click in the frame on a link to a document: saved and opened.
        self.in_frame("link", f"{APP}/download/kader-klik.pdf", target="_self")
        self.click_in_frame()
        clicked = os.path.join(downloads, "kader-klik.pdf")
        self.c.wait_handed_over(mark, lambda a: a == clicked)
        self.settle()
        self.assertEqual(self.c.handed_over_since(mark), [clicked])
        self.assertEqual([n["body"] for n in notes.notifications()[notified:]], ["kader-vanzelf.pdf", "kader-klik.pdf"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
