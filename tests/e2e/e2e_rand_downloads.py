#!/usr/bin/python3
"""Downloads of the main window: where they land and under which name, the
notification that reports them, and which of them the desktop is asked to
open (documents yes, programs and scripts never).

The client runs once for the whole file, in Dutch; the session's Downloads
folder starts empty, so every expected name is exact.
"""

import os
import stat
import sys
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

from e2e_rand_helpers import ClientTestCase  # noqa: E402
from harness import wait_until  # noqa: E402

SAVED = "Bestand opgeslagen in Downloads"
FAILED = "Downloaden mislukt"
# A real program, handed out under a name without an extension: only its
# content says what it is.
PROGRAM = {"file": "/usr/bin/true", "content_type": "application/octet-stream",
           "headers": {"Content-Disposition": "attachment; filename=\"hulpmiddel\""}}


def quoted(text):
    return urllib.parse.quote(text, safe="")


class Downloads(ClientTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.client.set_routes(**{"/download/hulpmiddel": PROGRAM})

    def setUp(self):
        super().setUp()
        self.downloads = self.c.session.downloads

    def path(self, name):
        return os.path.join(self.downloads, name)

    def download(self, url):
        """Follows a link to `url` in the main window; returns the mark before it."""
        mark = self.c.mark()
        notified = len(self.c.session.notifications.notifications())
        title = self.c.act("link", url)
        self.c.assert_still_on(title, "link")  # a download leaves the page where it is
        return mark, notified

    def wait_notification(self, notified):
        """The next notification after `notified` earlier ones."""
        wait_until(lambda: len(self.c.session.notifications.notifications()) > notified, 30,
                   what="the download's notification")
        return self.c.session.notifications.notifications()[notified]

    def pop_up_download(self, url):
        """Opens a pop-up to `url` from the main window; returns the mark before it."""
        mark = self.c.mark()
        notified = len(self.c.session.notifications.notifications())
        title = self.c.act("open", url)
        self.c.assert_still_on(title, "geen venster")  # a download pop-up opens no window
        return mark, notified

    def assert_saved(self, url, name, opened=True, follow=None):
        """A link to `url` (or `follow(url)`) saves the file as `name` in
        Downloads, announces it and (for a document) has the desktop open it."""
        mark, notified = (follow or self.download)(url)
        note = self.wait_notification(notified)
        self.assertEqual((note["summary"], note["body"]), (SAVED, name))
        self.assertTrue(os.path.isfile(self.path(name)), sorted(os.listdir(self.downloads)))
        if opened:
            self.c.wait_handed_over(mark, lambda a: a == self.path(name))
            self.assertEqual(self.c.handed_over_since(mark), [self.path(name)])
        return mark

    # --- the tests -------------------------------------------------------------

    def test_a_a_finished_download_is_announced_and_opened(self):
        self.assert_saved("/download/rapport.pdf", "rapport.pdf")
        with open(self.path("rapport.pdf"), "rb") as f:
            self.assertTrue(f.read().startswith(b"%PDF-"))
        # The same name again never overwrites: a counter before the extension.
        self.assert_saved("/download/rapport.pdf", "rapport (2).pdf")
        self.assert_saved("/download/archief.tar.gz", "archief.tar.gz")
        self.assert_saved("/download/archief.tar.gz", "archief.tar (2).gz")

    def test_b_names_are_made_safe_and_blank_names_come_from_the_address(self):
        self.assert_saved("/download/rooster.xlsx?as=" + quoted("rooster: week 12*.xlsx"), "rooster_ week 12_.xlsx")
        # A blank proposed name: the last segment of the address, still encoded.
        blank = quoted('attachment; filename="   "')
        self.assert_saved(f"/download/week%2012.csv?disposition={blank}", "week%2012.csv")
        # An address ending in "/" has no segment to offer.
        self.assert_saved("/download/?disposition=attachment", "download")
        self.assert_saved(f"/download/?disposition={blank}", "download (2)")

    def test_c_programs_and_scripts_are_saved_but_never_opened(self):
        first = self.c.mark()
        for url, name in (("/download/installeer.sh", "installeer.sh"),
                          ("/download/start.desktop?type=application/x-desktop", "start.desktop"),
                          ("/download/setup.exe", "setup.exe"),
                          ("/download/hulpmiddel", "hulpmiddel")):
            with self.subTest(name=name):
                self.assert_saved(url, name, opened=False)
                self.assertTrue(self.c.opener.handles(self.path(name)), "the recorder would not see it opened")
                mode = os.stat(self.path(name)).st_mode
                self.assertFalse(mode & (stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH), oct(mode))
        # A document after them is opened: the hand-over works, and it is the only one.
        self.assert_saved("/download/notities.txt", "notities.txt")
        self.assertEqual(self.c.handed_over_since(first), [self.path("notities.txt")])
        with open(self.path("hulpmiddel"), "rb") as saved, open("/usr/bin/true", "rb") as original:
            self.assertEqual(saved.read(), original.read())

    def test_d_a_broken_download_reports_failure_and_opens_nothing(self):
        mark, notified = self.download("/download/groot.pdf?size=4000000&cut=half")
        note = self.wait_notification(notified)
        self.assertEqual((note["summary"], note["body"]), (FAILED, "groot.pdf"))
        self.assertEqual(len(self.c.requests_since(mark, path="/download/groot.pdf")), 1)
        # The next download goes on normally; nothing of the broken one was opened.
        self.assert_saved("/download/daarna.pdf", "daarna.pdf")
        self.assertEqual(self.c.handed_over_since(mark), [self.path("daarna.pdf")])
        self.assertNotIn("groot.pdf", os.listdir(self.downloads))

    def test_e_answers_the_page_cannot_show_are_saved_without_an_attachment_header(self):
        # No Content-Disposition at all: only the type says it is no page.
        self.assert_saved("/download/rooster.xlsx?disposition=", "rooster.xlsx", follow=self.pop_up_download)
        self.assert_saved("/download/gegevens.dat?disposition=", "gegevens.dat")
        with open(self.path("rooster.xlsx"), "rb") as f:
            self.assertEqual(f.read(), b"Crewdesk stand-in download\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
