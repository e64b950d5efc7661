"""Shared base of the page test groups."""

import unittest

# Set once per run by run_page_tests.py.
HOST = None

DUTCH = {
    "bezig": "Verbinding maken met uw werkomgeving…",
    "bezigMet": "Bezig met opnieuw proberen…",
    "titel": "Geen verbinding",
    "uitleg": "De werkomgeving is nu niet bereikbaar. Uw gegevens staan veilig op de server; "
              "er is niets verloren gegaan.",
    "punten": [
        "Controleer uw internetverbinding",
        "Werkt uw browser wel? Dan ligt het aan deze pc",
        "Blijft het zo, meld het bij uw beheerder",
    ],
    "opnieuw": "Opnieuw proberen",
    "afsluiten": "Afsluiten",
    "poging": "Poging {n} — automatisch opnieuw over {s} s",
    "bijwerken": "Nieuwe versie {v} wordt geïnstalleerd. Het programma start zo vanzelf opnieuw.",
}

TURKISH = {
    "bezig": "Çalışma alanınıza bağlanılıyor…",
    "bezigMet": "Yeniden deneniyor…",
    "titel": "Bağlantı yok",
    "uitleg": "Çalışma alanına şu anda ulaşılamıyor. Verileriniz sunucuda güvende; hiçbir şey kaybolmadı.",
    "punten": [
        "İnternet bağlantınızı kontrol edin",
        "Tarayıcınız çalışıyorsa sorun bu bilgisayarda",
        "Sürerse yöneticinize bildirin",
    ],
    "opnieuw": "Yeniden dene",
    "afsluiten": "Kapat",
    "poging": "{n}. deneme — {s} sn sonra otomatik yeniden",
    "bijwerken": "Yeni sürüm {v} yükleniyor. Program birazdan kendiliğinden yeniden açılacak.",
}

ENGLISH = {
    "bezig": "Connecting to your workspace…",
    "bezigMet": "Trying again…",
    "titel": "No connection",
    "uitleg": "The workspace cannot be reached right now. Your data is safe on the server; nothing has been lost.",
    "punten": [
        "Check your internet connection",
        "If your browser works, the problem is on this pc",
        "If it persists, tell your administrator",
    ],
    "opnieuw": "Try again",
    "afsluiten": "Close",
    "poging": "Attempt {n} — retrying automatically in {s} s",
    "bijwerken": "Installing new version {v}. The program restarts by itself in a moment.",
}

TEXTS = {"nl": DUTCH, "tr": TURKISH, "en": ENGLISH}


class PageTest(unittest.TestCase):
    maxDiff = None

    def open(self, **options):
        page = HOST.open(**options)
        self.addCleanup(page.close)
        return page

    def page_source(self):
        """The page as the program embeds it, placeholder and all."""
        return HOST.source

    def assertNoPageErrors(self, page):
        self.assertEqual(page.errors(), [])

    def assertCalls(self, page, *names):
        self.assertEqual(page.calls(), [{"naam": n, "args": {}} for n in names])

    def assertFooter(self, page, texts, attempt, seconds):
        self.assertEqual(page.text("voet"), texts["poging"].format(n=attempt, s=seconds))
