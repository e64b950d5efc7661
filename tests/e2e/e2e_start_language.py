#!/usr/bin/python3
"""The client's language, chosen from LANG (then LANGUAGE) at start: the start
page and the client's own notification speak it. The page takes it from the
client, not from the web engine's idea of the user's language: with no
locales installed (as here) the engine says en-US whatever LANG is, so a
Dutch, Turkish or fallback-Dutch page can only come from the client.

Runs inside tools/sandbox/run-in-sandbox.sh --no-standin: each case first sees
the offline card, then starts the stand-in and closes the main window to the
tray, which the client announces in its language.
"""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_start_helpers as h  # noqa: E402
import crewdesk_e2e  # noqa: E402
from harness import Session, wait_until  # noqa: E402

ENGLISH = {
    "card": {"offline-titel": "No connection",
             "offline-tekst": "The workspace cannot be reached right now. Your data is safe on the server; "
                              "nothing has been lost.",
             "opnieuw": "Try again", "afsluiten": "Close"},
    "checklist": ["Check your internet connection", "If your browser works, the problem is on this pc",
                  "If it persists, tell your administrator"],
    "footer": re.compile(r"^Attempt 1 \u2014 retrying automatically in [1-5] s$"),
    "close": ("Pelmora Crewdesk is still running",
              "The program sits in the system tray. Click the icon to carry on, or choose Quit."),
}
TURKISH = {
    "card": {"offline-titel": "Ba\u011flant\u0131 yok",
             "offline-tekst": "\u00c7al\u0131\u015fma alan\u0131na \u015fu anda ula\u015f\u0131lam\u0131yor. "
                              "Verileriniz sunucuda g\u00fcvende; hi\u00e7bir \u015fey kaybolmad\u0131.",
             "opnieuw": "Yeniden dene", "afsluiten": "Kapat"},
    "checklist": ["\u0130nternet ba\u011flant\u0131n\u0131z\u0131 kontrol edin",
                  "Taray\u0131c\u0131n\u0131z \u00e7al\u0131\u015f\u0131yorsa sorun bu bilgisayarda",
                  "S\u00fcrerse y\u00f6neticinize bildirin"],
    "footer": re.compile(r"^1\. deneme \u2014 [1-5] sn sonra otomatik yeniden$"),
    "close": ("Pelmora Crewdesk \u00e7al\u0131\u015fmaya devam ediyor",
              "Program sistem tepsisinde. Devam etmek i\u00e7in simgeye t\u0131klay\u0131n veya "
              "\u00c7\u0131k\u0131\u015f'\u0131 se\u00e7in."),
}
DUTCH_FOOTER = re.compile(r"^Poging 1 \u2014 automatisch opnieuw over [1-5] s$")


class Language(h.WorkspaceDown):

    def speaks(self, expected, lang, language=None):
        with Session(tray=True, lang=lang, language=language) as s:
            reader = h.PageReader(s)
            self.addCleanup(reader.close)
            app = h.start(s, screen_reader=True)
            start = h.start_window(s, app)
            page = reader.wait_for_start_page(app, lambda e: "offline-titel" in e and h.text_of(e, "voet"),
                                              what="the offline card")
            for element_id, text in expected["card"].items():
                self.assertEqual(h.text_of(page, element_id), text, element_id)
            self.assertEqual(page["offline-lijst"]["items"], expected["checklist"])
            self.assertRegex(h.text_of(page, "voet"), expected["footer"])

            crewdesk_e2e.standin("start")
            wait_until(lambda: h.gone(start), h.START_TIMEOUT_S, what="the hand-over")
            main = h.built_in_main_window(s, app)
            main.request_close()
            note = s.notifications.wait_for(lambda n: n["sender_pid"] == app.pid, timeout=h.STEP_TIMEOUT_S)
            self.assertEqual((note["summary"], note["body"]), expected["close"])

    def test_english(self):
        self.speaks(ENGLISH, "en_US.UTF-8")

    def test_turkish(self):
        self.speaks(TURKISH, "tr_TR.UTF-8")

    def test_lang_comes_before_language(self):
        # LANGUAGE says Turkish; the client reads LANG first and speaks English.
        self.speaks(ENGLISH, "en_US.UTF-8", language="tr")

    def test_another_language_falls_back_to_dutch_on_the_page_too(self):
        # The client falls back to Dutch; the web engine would have said en-US.
        with Session(tray=True, lang="de_DE.UTF-8", language="de") as s:
            reader = h.PageReader(s)
            self.addCleanup(reader.close)
            app = h.start(s, screen_reader=True)
            h.start_window(s, app)
            page = reader.wait_for_start_page(app, lambda e: "offline-titel" in e and h.text_of(e, "voet"),
                                              what="the offline card")
            self.assertEqual((h.text_of(page, "offline-titel"), h.text_of(page, "afsluiten")),
                             ("Geen verbinding", "Afsluiten"))
            self.assertRegex(h.text_of(page, "voet"), DUTCH_FOOTER)


if __name__ == "__main__":
    unittest.main(verbosity=2)
