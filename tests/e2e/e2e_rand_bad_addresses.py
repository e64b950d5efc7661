#!/usr/bin/python3
"""Tricky addresses in the main window: user information, backslashes,
percent-encoded and look-alike host names, numeric hosts, control characters
and a 64 KB address, followed as a link, by a script, and in a pop-up.

None of them ever brings a page of another host into the main window, none
ends the program, and each one that is not on the application host reaches
the desktop's default handler exactly once, in the form the web view's URL
parser gives it.
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

from e2e_rand_helpers import ClientTestCase, document_windows, lab_query, window_title  # noqa: E402
from harness import wait_until  # noqa: E402

APP_HOST = "crewdesk.test"
ELDERS = "https://elders.example.test"


def lab(title):
    """The path and query of a lab page on the application host titled `title`."""
    return "/lab?" + lab_query("link", "/rooster", title)


def long_address(kind):
    """A script that makes a 64 KB address to another host and follows it the
    way `kind` says (the lab page's own address cannot carry 64 KB)."""
    target = f"'{ELDERS}/?lang{kind}='+'q'.repeat(65536)"
    return {
        "link": (f"javascript:void((a=>{{a.href={target};document.body.append(a);a.click()}})"
                 "(document.createElement('a')))"),
        "go": f"javascript:void(location.assign({target}))",
        "open": f"javascript:void(window.open({target}))",
    }[kind]


LONG = ELDERS + "/?lang{kind}=" + "q" * 65536

# (what, address, outcome): outcome is ("out", the address the desktop gets),
# ("in", the title of the application page shown) or ("stays",) for an address
# the web view refuses by itself. Some hosts do not resolve in the sandbox,
# refuse the connection (plain http) or have no certificate there (numeric
# hosts): followed by script they never get an answer, and are judged all the
# same.
CASES = [
    ("user info naming the host", "https://crewdesk.test@elders.example.test/?ui=1",
     ("out", "https://crewdesk.test@elders.example.test/?ui=1")),
    ("user info and port naming the host", "https://crewdesk.test:443@elders.example.test/?ui=2",
     ("out", "https://crewdesk.test:443@elders.example.test/?ui=2")),
    ("user info naming another host", "https://elders.example.test@crewdesk.test" + lab("Gebruiker binnen"),
     ("in", "Gebruiker binnen")),
    ("backslash before @", "https://elders.example.test\\@crewdesk.test/",
     ("out", "https://elders.example.test/@crewdesk.test/")),
    ("backslashes as slashes", "https:\\\\elders.example.test\\pad",
     ("out", "https://elders.example.test/pad")),
    ("backslash on the host", "https://crewdesk.test\\" + lab("Backslash binnen")[1:],
     ("in", "Backslash binnen")),
    ("encoded dots", "https://elders%2Eexample%2Etest/?enc=1", ("out", "https://elders.example.test/?enc=1")),
    ("encoded letter of the host", "https://%63rewdesk.test" + lab("Gecodeerd binnen"),
     ("in", "Gecodeerd binnen")),
    ("encoded trailing dot", "https://crewdesk%2etest%2e/?enc=2", ("out", "https://crewdesk.test./?enc=2")),
    ("trailing dot", "https://crewdesk.test./?punt=1", ("out", "https://crewdesk.test./?punt=1")),
    ("Cyrillic e", "https://crewdesk.t\u0435st/?idn=1", ("out", "https://crewdesk.xn--tst-rdd/?idn=1")),
    ("Cyrillic c", "https://\u0441rewdesk.test/?idn=2", ("out", "https://xn--rewdesk-xjg.test/?idn=2")),
    ("ideographic full stop", "https://crewdesk.test\u3002elders.example.test/?idn=3",
     ("out", "https://crewdesk.test.elders.example.test/?idn=3")),
    ("full-width letters of the host",
     "https://\uff43\uff52\uff45\uff57\uff44\uff45\uff53\uff4b.test" + lab("Breed binnen"),
     ("in", "Breed binnen")),
    ("upper case host", "https://CREWDESK.TEST" + lab("Hoofdletters binnen"), ("in", "Hoofdletters binnen")),
    ("loopback address", "https://127.0.0.1/?ip=1", ("out", "https://127.0.0.1/?ip=1")),
    ("hexadecimal address", "https://0x7f.1/?ip=2", ("out", "https://127.0.0.1/?ip=2")),
    ("IPv6 loopback", "https://[::1]/?ip=3", ("out", "https://[::1]/?ip=3")),
    ("tab in the host", "https://elders.exa\tmple.test/?ctl=1", ("out", "https://elders.example.test/?ctl=1")),
    ("line break in the host", "https://crew\ndesk.test" + lab("Regel binnen"), ("in", "Regel binnen")),
    ("control characters in the path", "https://elders.example.test/\x01\x7f?ctl=2",
     ("out", "https://elders.example.test/%01%7F?ctl=2")),
    ("NUL in the path", "https://elders.example.test/\x00x?ctl=3",
     ("out", "https://elders.example.test/%00x?ctl=3")),
    ("controls and spaces around", " \x01https://elders.example.test/?ctl=4 \x1f",
     ("out", "https://elders.example.test/?ctl=4")),
    ("host name after #", "https://elders.example.test#@crewdesk.test/",
     ("out", "https://elders.example.test/#@crewdesk.test/")),
    ("host name after ?", "https://elders.example.test?@crewdesk.test/",
     ("out", "https://elders.example.test/?@crewdesk.test/")),
    ("plain http elsewhere", "http://elders.example.test/?http=1",
     ("out", "http://elders.example.test/?http=1")),
    ("a 300-letter host", "https://" + "a" * 300 + ".test/", ("out", "https://" + "a" * 300 + ".test/")),
    ("a local file", "file:///etc/passwd", ("stays",)),
]


class BadAddresses(ClientTestCase):
    def documents(self):
        return document_windows(self.c.session)

    def follow(self, do, address, outcome):
        """One address, one way; returns what the desktop is expected to have got."""
        before = self.documents()
        mark = self.c.mark()
        title = self.c.act(do, address)
        done = {"link": "link", "go": "navigatie"}.get(do)
        if outcome[0] == "out":
            self.c.wait_handed_over(mark, lambda a: a == outcome[1])
            self.c.assert_still_on(title, done or "geen venster")
            expected = [outcome[1]]
        elif outcome[0] == "in" and do == "open":
            self.c.assert_still_on(title, "venster")
            role = wait_until(lambda: next(iter(set(self.documents()) - set(before)), None), 30,
                              what="a document window")
            window = self.documents()[role]
            self.c.wait_title(window_title(outcome[1]), window=window)
            window.request_close()
            wait_until(lambda: role not in self.documents(), 30, what=f"{role} to close")
            expected = []
        elif outcome[0] == "in":
            self.c.wait_title(window_title(outcome[1]))
            self.c.now_at("/lab")
            expected = []
        else:
            self.c.assert_still_on(title, done or "venster")
            expected = []
        self.assertEqual(self.documents(), before)
        return expected

    def run_all(self, do, cases):
        mark = self.c.mark()
        expected = []
        for what, address, outcome in cases:
            # The first failure ends the run: the window may be left elsewhere.
            try:
                expected += self.follow(do, address, outcome)
            except AssertionError as e:
                raise AssertionError(f"{what} ({address[:120]!r}): {e}") from None
        # The desktop got exactly these, in this order, and nothing else.
        self.c.load_lab("link", "/rooster")
        self.assertEqual(self.c.handed_over_since(mark), expected)
        foreign_pages = [e for e in self.c.requests_since(mark, path="/api/meld") if e["host"] != APP_HOST]
        self.assertEqual(foreign_pages, [], "a page of another host ran")
        return mark

    def test_followed_as_links(self):
        mark = self.run_all("link", CASES +
                            [("a 64 KB address", long_address("link"), ("out", LONG.format(kind="link")))])
        # A link is judged before it is followed: no other host was even asked.
        self.assertEqual([e["host"] for e in self.c.requests_since(mark) if e["host"] != APP_HOST], [])

    def test_followed_by_script(self):
        self.run_all("go", CASES +
                     [("a 64 KB address", long_address("go"), ("out", LONG.format(kind="go")))])

    def test_opened_as_pop_ups(self):
        # A pop-up with a non-web scheme (file:, javascript:) opens a document
        # window by design; those are left out here.
        self.run_all("open", [(w, a, o) for w, a, o in CASES if o[0] != "stays"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
