#!/usr/bin/python3
"""The installation as `cmake --install` makes it, under any prefix: the
program, its web-process extension where the program looks for it, the
desktop entry, the icons in the hicolor theme and the AppStream metainfo, all
named by the application id and checked by the desktop's own validators; and
the version build setting, refused at configure time when it is not a
semantic version.

    CREWDESK_BUILD_DIR=build/ci test_install.py
"""

import configparser
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("CREWDESK_BUILD_DIR", SOURCE / "build" / "ci"))
ICON_SIZES = {"32x32": "32x32.png", "128x128": "128x128.png", "128x128@2": "128x128@2x.png",
              "256x256": "256x256.png"}


def cache_value(name):
    text = (BUILD / "CMakeCache.txt").read_text(encoding="utf-8")
    return re.search(rf"^{name}:[A-Z]+=(.*)$", text, re.MULTILINE).group(1)


def tool(name):
    path = shutil.which(name)
    if path is None:
        raise AssertionError(f"{name} is not installed (scripts/debian-packages.txt lists its package)")
    return path


def install(prefix):
    result = subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)],
                            capture_output=True, text=True, check=False, timeout=300)
    if result.returncode != 0:
        raise AssertionError(f"cmake --install failed:\n{result.stdout}{result.stderr}")


def desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None, delimiters=("=",))
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return dict(parser["Desktop Entry"])


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app_id = cache_value("CREWDESK_APP_ID")
        cls.version = cache_value("CREWDESK_VERSION")
        cls.work = Path(tempfile.mkdtemp(prefix="crewdesk-install-"))
        # A prefix with a space: the desktop entry must quote the program's path.
        cls.prefix = cls.work / "any prefix"
        install(cls.prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_the_tree_holds_exactly_the_program_its_extension_entry_icons_and_metainfo(self):
        files = sorted(str(p.relative_to(self.prefix)) for p in self.prefix.rglob("*") if not p.is_dir())
        expected = sorted([
            "bin/crewdesk",
            "lib/crewdesk/web-extensions/libcrewdesk-webproces.so",
            f"share/applications/{self.app_id}.desktop",
            f"share/metainfo/{self.app_id}.metainfo.xml",
            *(f"share/icons/hicolor/{size}/apps/{self.app_id}.png" for size in ICON_SIZES),
        ])
        libdir = cache_value("CMAKE_INSTALL_LIBDIR")
        expected = sorted(f.replace("lib/", libdir + "/", 1) if f.startswith("lib/") else f for f in expected)
        self.assertEqual(files, expected)
        self.assertTrue(os.access(self.prefix / "bin" / "crewdesk", os.X_OK))
        for size, source in ICON_SIZES.items():
            self.assertEqual((self.prefix / f"share/icons/hicolor/{size}/apps/{self.app_id}.png").read_bytes(),
                             (SOURCE / "icons" / source).read_bytes(), size)

    def test_the_desktop_entry_validates_and_names_the_program_its_icon_and_window_class(self):
        path = self.prefix / "share" / "applications" / f"{self.app_id}.desktop"
        checked = subprocess.run([tool("desktop-file-validate"), str(path)], capture_output=True, text=True,
                                 check=False)
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))
        entry = desktop_entry(path)
        program = self.prefix / "bin" / "crewdesk"
        self.assertEqual(entry["Exec"], f'"{program}"')
        self.assertEqual(entry["TryExec"], str(program))
        # The desktop matches a window to its entry by the window class and,
        # under Wayland, by the application id = the entry's file name.
        self.assertEqual(entry["StartupWMClass"], self.app_id)
        self.assertEqual(entry["Icon"], self.app_id)
        self.assertEqual(entry["Name"], "Pelmora Crewdesk")

    def test_the_metainfo_validates_and_names_this_release(self):
        path = self.prefix / "share" / "metainfo" / f"{self.app_id}.metainfo.xml"
        checked = subprocess.run([tool("appstreamcli"), "validate", "--no-net", "--pedantic", str(path)],
                                 capture_output=True, text=True, check=False)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        tree = subprocess.run([tool("appstreamcli"), "validate-tree", "--no-net", str(self.prefix)],
                              capture_output=True, text=True, check=False)
        self.assertEqual(tree.returncode, 0, tree.stdout + tree.stderr)
        root = ElementTree.parse(path).getroot()
        self.assertEqual(root.findtext("id"), self.app_id)
        self.assertEqual(root.find("launchable").text, f"{self.app_id}.desktop")
        self.assertEqual([r.get("version") for r in root.iter("release")], [self.version])

    def test_a_prefix_the_desktop_entry_cannot_name_is_refused(self):
        prefix = self.work / "bad$prefix"
        result = subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)],
                                capture_output=True, text=True, check=False, timeout=300)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("desktop entry cannot name the program", result.stdout + result.stderr)


class VersionSetting(unittest.TestCase):
    """The check CMake runs on CREWDESK_VERSION when it configures."""

    def check(self, version):
        return subprocess.run(["cmake", f"-DCREWDESK_VERSION={version}", "-P", str(SOURCE / "cmake" / "Versie.cmake")],
                              capture_output=True, text=True, check=False, timeout=60)

    def test_semantic_versions_are_taken_and_give_their_numbers(self):
        for version, numbers in (("1.4.1", "1.4.1"), ("1.4.2", "1.4.2"), ("0.0.0", "0.0.0"),
                                 ("10.20.30", "10.20.30"), ("1.5.0-beta.1", "1.5.0"), ("1.4.2+7", "1.4.2"),
                                 ("1.0.0-0a.1+x-y.001", "1.0.0"), ("9999999999999999999.0.0", "9999999999999999999.0.0")):
            with self.subTest(version):
                result = self.check(version)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr.strip(), numbers)

    def test_anything_else_stops_the_configure_step_with_a_message(self):
        for version in ("", "1.4", "1.4.1.0", "v1.4.1", "01.4.1", "1.04.1", "1.4.1-", "1.4.1-01", "1.4.1+",
                        "1.4.1-beta..1", "1.4.1 beta", "1.4.1-b\u00e8ta", "x.y.z", "12345678901234567890.0.0"):
            with self.subTest(version):
                result = self.check(version)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("CREWDESK_VERSION", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
