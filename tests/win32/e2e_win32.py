"""End-to-end checks of the Win32 backend under Wine.

The backend runs as the test program win32_proefprogramma.exe (one window
with a menu bar, a tray icon, the single-instance hand-over), driven with
xdotool; it writes what it sees into a log file. Needs DISPLAY and
WINEPREFIX of a running Wine session with a window manager (tools/wine/),
CREWDESK_WIN32_BIN (the folder of the test programs), CREWDESK_MAKENSIS and
CREWDESK_NSIS_SCRIPT.
"""

import os
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

BIN = Path(os.environ.get("CREWDESK_WIN32_BIN", "."))
PROGRAMMA = BIN / "win32_proefprogramma.exe"
TITEL = "Crewdesk proef"


def wacht_op(voorwaarde, grens=20.0, stap=0.05):
    einde = time.monotonic() + grens
    while time.monotonic() < einde:
        uitkomst = voorwaarde()
        if uitkomst:
            return uitkomst
        time.sleep(stap)
    return voorwaarde()


def windows_pad(pad):
    return subprocess.run(["winepath", "-w", str(pad)], check=True, capture_output=True, text=True).stdout.strip()


def unix_pad(pad):
    return Path(subprocess.run(["winepath", "-u", pad], check=True, capture_output=True, text=True).stdout.strip())


def xdotool(*argumenten):
    return subprocess.run(["xdotool", *argumenten], capture_output=True, text=True).stdout.split()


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

    def wacht_op_regel(self, regel, grens=20.0):
        return wacht_op(lambda: regel in self.regels(), grens)

    def einde(self, grens=20.0):
        try:
            return self.proces.wait(timeout=grens)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.proces.poll() is None:
            self.proces.kill()
            self.proces.wait()


class Win32Backend(unittest.TestCase):
    def setUp(self):
        self.map = tempfile.mkdtemp(prefix="crewdesk-win32-")
        self.programmas = []

    def tearDown(self):
        for p in self.programmas:
            p.stop()
        shutil.rmtree(self.map, ignore_errors=True)

    def start(self, naam, *argumenten, omgeving=None):
        p = Proefprogramma(self.map, naam, *argumenten, omgeving=omgeving)
        self.programmas.append(p)
        return p

    def start_klaar(self):
        eerste = self.start("eerste")
        self.assertTrue(eerste.wacht_op_regel("klaar"), eerste.regels())
        self.venster = wacht_op(lambda: xdotool("search", "--name", f"^{TITEL}$"))
        self.assertEqual(len(self.venster), 1)
        return eerste

    def test_een_sessie(self):
        """One running instance through its life, in the order a user meets
        it: the folder it keeps its state in, later starts handed to it, the
        menu's keys, closing to the tray and coming back by the icon, and
        quitting from the tray menu. (One instance per run: Wine's tray keeps
        the icons in the order they came, so a second instance's icon would
        sit elsewhere.)"""
        eerste = self.start_klaar()
        venster = self.venster[0]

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
                self.assertTrue(wacht_op(lambda: eerste.regels().count("tweede_start") == keer + 1), eerste.regels())
            self.assertEqual(len(xdotool("search", "--name", f"^{TITEL}$")), 1)
            self.assertIsNone(eerste.proces.poll())

        xdotool("windowactivate", "--sync", venster)
        xdotool("mousemove", "--window", venster, "100", "100")
        for toets, id_ in [("ctrl+p", "print"), ("ctrl+r", "reload"), ("ctrl+plus", "zoom-in"),
                           ("ctrl+equal", "zoom-in"), ("ctrl+minus", "zoom-out"), ("ctrl+KP_Subtract", "zoom-out"),
                           ("ctrl+0", "zoom-reset"), ("ctrl+KP_0", "zoom-reset"), ("F11", "fullscreen")]:
            with self.subTest("sneltoets", toets=toets):
                voor = eerste.regels().count(f"menu {id_}")
                xdotool("key", "--window", venster, toets)
                self.assertTrue(wacht_op(lambda: eerste.regels().count(f"menu {id_}") == voor + 1, 5),
                                eerste.regels())

        with self.subTest("F11 vult het scherm en geeft het kader terug"):
            breedte = lambda: int(next(r.split(":")[1] for r in subprocess.run(
                ["xwininfo", "-id", venster], capture_output=True, text=True).stdout.splitlines() if "Width:" in r))
            scherm = int(subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True,
                                        text=True).stdout.split()[0])
            self.assertTrue(wacht_op(lambda: breedte() == scherm, 5))
            xdotool("key", "--window", venster, "F11")
            self.assertTrue(wacht_op(lambda: breedte() < scherm, 5))

        with self.subTest("sluiten verbergt; een linksklik op het icoon brengt het venster terug"):
            vak = wacht_op(lambda: xdotool("search", "--onlyvisible", "--name", "^Wine System Tray$"))
            self.assertTrue(vak)
            xdotool("key", "--window", venster, "alt+F4")
            self.assertTrue(wacht_op(lambda: not xdotool("search", "--onlyvisible", "--name", f"^{TITEL}$"), 5))
            xdotool("mousemove", "--window", vak[0], "10", "10", "click", "1")
            self.assertTrue(eerste.wacht_op_regel("linksklik", 5), eerste.regels())
            self.assertTrue(wacht_op(lambda: xdotool("search", "--onlyvisible", "--name", f"^{TITEL}$"), 5))
            self.assertNotIn("menu open", eerste.regels())

        with self.subTest("het menu van het icoon: Afsluiten"):
            xdotool("mousemove", "--window", vak[0], "10", "10", "click", "3")
            # The pop-up menu is the program's one visible window without a name.
            menu = wacht_op(lambda: [w for w in xdotool("search", "--onlyvisible", "--class", "win32_proefprogramma")
                                     if w not in xdotool("search", "--name", ".")], 5)
            self.assertTrue(menu)
            geometrie = subprocess.run(["xwininfo", "-id", menu[0]], capture_output=True, text=True).stdout
            waarde = lambda sleutel: int(next(r.split(":")[1] for r in geometrie.splitlines() if sleutel in r))
            x, y, hoogte = waarde("Absolute upper-left X"), waarde("Absolute upper-left Y"), waarde("Height")
            xdotool("mousemove", str(x + 20), str(y + hoogte * 3 // 4), "click", "1")
            self.assertTrue(eerste.wacht_op_regel("menu quit-tray", 5), eerste.regels())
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
        self.assertTrue(wacht_op(uitvoer.exists, 30))
        gezien = uitvoer.read_bytes().decode("utf-16-le")
        self.assertEqual(gezien, f'"{windows_pad(installer)}" {parameters}')


if __name__ == "__main__":
    unittest.main(verbosity=2)
