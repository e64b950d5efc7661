"""End-to-end checks of the Win32 backend under Wine.

The backend runs as the test program win32_proefprogramma.exe (one window
with a menu bar, a tray icon, the single-instance hand-over); it writes what
it sees into a log file, and the windows are observed and driven from the X
side with the e2e harness. Needs DISPLAY and WINEPREFIX of a running Wine
session with openbox (tools/wine/), one fresh session per run: Wine's tray
keeps icons in the order they came, and the checks click the first one.
Environment: CREWDESK_WIN32_BIN (the folder of the test programs),
CREWDESK_MAKENSIS and CREWDESK_NSIS_SCRIPT. Run with /usr/bin/python3.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
from harness import wait_until  # noqa: E402
from harness.xwindows import XWindows  # noqa: E402

BIN = Path(os.environ.get("CREWDESK_WIN32_BIN", "."))
PROGRAMMA = BIN / "win32_proefprogramma.exe"
TITEL = r"^Crewdesk proef$"


def windows_pad(pad):
    return subprocess.run(["winepath", "-w", str(pad)], check=True, capture_output=True, text=True).stdout.strip()


def unix_pad(pad):
    return Path(subprocess.run(["winepath", "-u", pad], check=True, capture_output=True, text=True).stdout.strip())


class Proefprogramma:
    """One start of the test program with a log of its own."""

    def __init__(self, map_, naam, *argumenten, omgeving=None):
        self.log = Path(map_) / f"{naam}.log"
        env = dict(os.environ, CREWDESK_PROEF_LOG=windows_pad(self.log), **(omgeving or {}))
        self.proces = subprocess.Popen(["wine", str(PROGRAMMA), *argumenten], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def regels(self):
        try:
            return self.log.read_text(encoding="utf-8").splitlines()
        except FileNotFoundError:
            return []

    def wacht_op_regel(self, regel, aantal=1, grens=20):
        wait_until(lambda: self.regels().count(regel) >= aantal, grens,
                   what=f"{aantal}× '{regel}' in {self.log.name}: {self.regels()}")

    def einde(self, grens=20):
        return self.proces.wait(timeout=grens)

    def stop(self):
        if self.proces.poll() is None:
            self.proces.kill()
            self.proces.wait()


class Win32Backend(unittest.TestCase):
    def setUp(self):
        self.map = tempfile.mkdtemp(prefix="crewdesk-win32-")
        self.programmas = []
        self.x = XWindows(os.environ["DISPLAY"], dict(os.environ))

    def tearDown(self):
        for p in self.programmas:
            p.stop()
        self.x.close()
        shutil.rmtree(self.map, ignore_errors=True)

    def start(self, naam, *argumenten, omgeving=None):
        p = Proefprogramma(self.map, naam, *argumenten, omgeving=omgeving)
        self.programmas.append(p)
        return p

    def test_een_sessie(self):
        """One running instance through its life, in the order a user meets
        it: the folder it keeps its state in, later starts handed to it, the
        menu's keys, closing to the tray and coming back by the icon, and
        quitting from the tray menu."""
        eerste = self.start("eerste")
        eerste.wacht_op_regel("klaar")
        venster = self.x.find_window(TITEL)

        with self.subTest("configuratiemap is de roaming-map van het prefix"):
            regel = next(r for r in eerste.regels() if r.startswith("map "))
            map_ = unix_pad(regel[4:])
            self.assertTrue(map_.is_dir(), map_)
            prefix = Path(os.environ["WINEPREFIX"]).resolve()
            self.assertEqual(map_.resolve().parent.parent.parent, prefix / "drive_c" / "users")
            self.assertEqual(map_.parts[-2:], ("AppData", "Roaming"))

        with self.subTest("een tweede start gaat naar de eerste en eindigt met 0"):
            for keer in range(2):
                tweede = self.start(f"tweede-{keer}")
                self.assertEqual(tweede.einde(), 0)
                self.assertEqual(tweede.regels(), ["doorgestuurd"])
                eerste.wacht_op_regel("tweede_start", keer + 1)
            self.assertEqual(len(self.x.windows(TITEL)), 1)
            self.assertIsNone(eerste.proces.poll())

        for toets, id_ in [("ctrl+p", "print"), ("ctrl+r", "reload"), ("ctrl+plus", "zoom-in"),
                           ("ctrl+equal", "zoom-in"), ("ctrl+minus", "zoom-out"), ("ctrl+KP_Subtract", "zoom-out"),
                           ("ctrl+0", "zoom-reset"), ("ctrl+KP_0", "zoom-reset"), ("F11", "fullscreen")]:
            with self.subTest("sneltoets", toets=toets):
                voor = eerste.regels().count(f"menu {id_}")
                venster.press(toets)
                eerste.wacht_op_regel(f"menu {id_}", voor + 1, grens=5)

        with self.subTest("F11 vult het scherm en geeft het kader terug"):
            scherm = self.x.screen_size()
            wait_until(lambda: venster.geometry()[2:] == tuple(scherm), 5, what="the window covers the screen")
            venster.press("F11")
            wait_until(lambda: venster.geometry().width < scherm[0], 5, what="the window has its frame back")

        with self.subTest("sluiten verbergt; een linksklik op het icoon brengt het venster terug"):
            vak = self.x.find_window(r"^Wine System Tray$")
            venster.request_close()
            self.x.wait_no_window(TITEL, timeout=5)
            self.x.xdotool("mousemove", "--window", vak.id, 10, 10, "click", 1)
            eerste.wacht_op_regel("linksklik", grens=5)
            self.x.find_window(TITEL, timeout=5)
            self.assertNotIn("menu open", eerste.regels())

        with self.subTest("het menu van het icoon: Afsluiten"):
            zichtbaar = lambda: set(self.x.xdotool("search", "--onlyvisible", "--class",
                                                   "win32_proefprogramma").split())
            gezien = zichtbaar()
            self.x.xdotool("mousemove", "--window", vak.id, 10, 10, "click", 3)
            # The pop-up menu is the program's newly visible window: "Openen", then "Afsluiten".
            menu_id = int(next(iter(wait_until(lambda: zichtbaar() - gezien, 5, what="the tray menu"))))
            rechthoek = self.x.window(menu_id).geometry()
            self.x.xdotool("mousemove", rechthoek.x + 20, rechthoek.y + rechthoek.height * 3 // 4, "click", 1)
            eerste.wacht_op_regel("menu quit-tray", grens=5)
            self.assertEqual(eerste.einde(), 0)

    def test_nsis_installer_krijgt_precies_de_overdrachtsparameters(self):
        installer = Path(self.map) / "proefinstaller.exe"
        subprocess.run([os.environ["CREWDESK_MAKENSIS"], "-V2", f"-DUITVOER={installer}",
                        os.environ["CREWDESK_NSIS_SCRIPT"]], check=True)
        uitvoer = Path(self.map) / "opdrachtregel.txt"
        parameters = '/P /R /UPDATE /ARGS "C:\\pad met spatie\\" "a""b" --vlag=\u00e9'
        programma = self.start("overdracht", "--overdracht", windows_pad(installer), omgeving={
            "CREWDESK_PROEF_UITVOER": windows_pad(uitvoer), "CREWDESK_PROEF_PARAMETERS": parameters})
        self.assertEqual(programma.einde(), 0)
        self.assertEqual(programma.regels(), ["gestart"])
        # The installer outlives the program that started it.
        wait_until(uitvoer.exists, 30, what="the installer's record of its command line")
        gezien = uitvoer.read_bytes().decode("utf-16-le")
        self.assertEqual(gezien, f'"{windows_pad(installer)}" {parameters}')


if __name__ == "__main__":
    unittest.main(verbosity=2)
