#!/usr/bin/python3
"""Hostile download names: whatever name a server announces ("..", ".",
"CON", 400 characters, control characters, only spaces, paths, links planted
in Downloads), the file lands directly in the Downloads folder, never
elsewhere, and never over anything that was there.
"""

import os
import sys
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

from e2e_rand_helpers import ClientTestCase  # noqa: E402
from harness import wait_until  # noqa: E402

SAVED = "Bestand opgeslagen in Downloads"
CANARY = b"was here before the download\n"
# Files in Downloads before the first download, named as several of the
# downloads below would be; none may change.
EXISTING = ("x.txt", "download", "CON", "passwd", "buiten.txt", "a_b.txt")
OUTSIDE_NAME = "h12-buiten.txt"  # a name a path in a download name points at


def announced(name):
    """A download of /download/x.txt that announces `name` (exact bytes)."""
    return "/download/x.txt?as=" + urllib.parse.quote(name, safe="")


def disposition(value):
    """A download of /download/x.txt with this Content-Disposition verbatim."""
    return "/download/x.txt?disposition=" + urllib.parse.quote(value, safe="")


NAMES = [
    ("two dots", announced("..")),
    ("one dot", announced(".")),
    ("dots only", announced("....")),
    ("a reserved Windows name", announced("CON")),
    ("a reserved name with an extension", announced("CON.txt")),
    ("control characters", announced("a\x01b\x1fc\x7f.txt")),
    ("a line break", announced("naam\nregel.txt")),
    ("only spaces", announced("   ")),
    ("spaces and dots", announced(" . . ")),
    ("a relative path up", announced("../../" + OUTSIDE_NAME)),
    ("an absolute path", announced("/etc/passwd")),
    ("Windows separators", announced("..\\..\\" + OUTSIDE_NAME)),
    ("a path in the plain file name", disposition(f'attachment; filename="../../{OUTSIDE_NAME}"')),
    ("a path in the encoded file name", disposition(f"attachment; filename*=UTF-8''..%2F..%2F{OUTSIDE_NAME}")),
    ("not UTF-8", disposition("attachment; filename*=UTF-8''caf%E9%FF.txt")),
    ("a right-to-left override", announced("rapport\u202etxt.exe")),
    ("the name of a planted link", announced("buiten.txt")),
]


class BadDownloadNames(ClientTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        session = cls.client.session
        cls.downloads = session.downloads
        cls.outside_target = os.path.join(session.home, "link-target.txt")
        for name in EXISTING:
            if name == "buiten.txt":
                # A dangling link: writing through it would create a file outside.
                os.symlink(cls.outside_target, os.path.join(cls.downloads, name))
            else:
                with open(os.path.join(cls.downloads, name), "wb") as f:
                    f.write(CANARY)

    def tearDown(self):
        super().tearDown()
        self.assert_nothing_changed_outside()

    def assert_nothing_changed_outside(self):
        for name in EXISTING:
            path = os.path.join(self.downloads, name)
            if name == "buiten.txt":
                self.assertTrue(os.path.islink(path))
            else:
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), CANARY, name)
        self.assertFalse(os.path.lexists(self.outside_target), "a download went through the planted link")
        root = self.c.session.root
        for folder in (root, os.path.dirname(root), self.c.session.home):
            self.assertNotIn(OUTSIDE_NAME, os.listdir(folder))
        for folder, _, files in os.walk(root):
            if folder != self.downloads:
                self.assertNotIn(OUTSIDE_NAME, files, folder)

    def download(self, url):
        """Follows a link to `url`; returns (new entries in Downloads, the notification)."""
        before = set(os.listdir(self.downloads))
        notified = len(self.c.session.notifications.notifications())
        mark = self.c.mark()
        title = self.c.act("link", url)
        self.c.assert_still_on(title, "link")
        wait_until(lambda: len(self.c.session.notifications.notifications()) > notified, 30,
                   what="the download's notification")
        note = self.c.session.notifications.notifications()[notified]
        new = sorted(set(os.listdir(self.downloads)) - before)
        for opened in self.c.handed_over_since(mark):
            self.assertEqual(os.path.dirname(opened), self.downloads, opened)
        return new, note

    def assert_landed(self, new, note):
        self.assertEqual(note["summary"], SAVED, note)
        self.assertEqual(len(new), 1, new)
        name = new[0]
        self.assertEqual(note["body"], name)
        path = os.path.join(self.downloads, name)
        self.assertTrue(os.path.isfile(path) and not os.path.islink(path), path)
        self.assertNotIn(name, (".", ".."))
        self.assertLessEqual(len(os.fsencode(name)), 255)

    def test_hostile_names_land_inside_downloads_under_a_new_name(self):
        for what, url in NAMES:
            with self.subTest(what=what):
                new, note = self.download(url)
                self.assert_landed(new, note)
        self.assertFalse([a for a in self.c.opener.opened() if a.endswith(".exe")], "a program was opened")

    def test_a_400_character_name_lands_shortened(self):
        new, note = self.download(announced("a" * 396 + ".txt"))
        self.assert_landed(new, note)
        self.assertTrue(new[0].endswith(".txt"), new)


if __name__ == "__main__":
    unittest.main(verbosity=2)
