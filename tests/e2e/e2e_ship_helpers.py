"""Helpers of the installation tests (e2e_install_*.py): installing the
client the ways a user gets it, starting it the way the desktop does (its
desktop entry's command, through `gio launch`), and finding the programs that
run from an installed tree.

The build trees come from CREWDESK_BUILD_DIR (the release under test) and
CREWDESK_NEXT_BUILD_DIR (the same tree configured as the next release, see
CMakeLists.txt); the update key from CREWDESK_DEVKEY.
"""

import configparser
import os
import re
import shlex
import subprocess
import unittest

import crewdesk_e2e
from harness import wait_until

APP_ID = "com.pelmora.crewdesk"
PRODUCT = "Pelmora Crewdesk"
RELEASE_TOOLS = crewdesk_e2e.SOURCE_DIR / "tools" / "release"
MAAK_INSTALLER = RELEASE_TOOLS / "maak_installer.py"
PUBLICEER = RELEASE_TOOLS / "publiceer.py"
PYTHON = "/usr/bin/python3"
START_TIMEOUT_S = 90
STEP_TIMEOUT_S = 30


def build_dir(variable="CREWDESK_BUILD_DIR"):
    path = os.environ.get(variable, "")
    if not path or not os.path.isfile(os.path.join(path, "CMakeCache.txt")):
        raise unittest.SkipTest(f"{variable} names no build tree ({path!r})")
    return path


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        return re.search(rf"^{name}:[A-Z]+=(.*)$", f.read(), re.MULTILINE).group(1)


def run(argv, **kwargs):
    """Runs a tool; its output is part of the failure when it fails."""
    result = subprocess.run([str(a) for a in argv], capture_output=True, text=True, check=False,
                            stdin=subprocess.DEVNULL, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, argv))} ended with {result.returncode}:\n"
                             f"{result.stdout[-3000:]}{result.stderr[-3000:]}")
    return result


def desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None, delimiters=("=",))
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return dict(parser["Desktop Entry"])


def entry_program(path):
    """The program the entry's Exec line starts (its first word, unquoted)."""
    return shlex.split(desktop_entry(path)["Exec"])[0]


def launch_from_entry(session, entry, name):
    """Starts the entry as a desktop does: `gio launch` spawns its command."""
    return session.launch(["gio", "launch", str(entry)], name=name)


def programs_under(folder):
    """Pids of the processes whose program file lies under `folder`."""
    folder = os.path.realpath(folder) + os.sep
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            exe = os.readlink(f"/proc/{name}/exe")
        except OSError:
            continue
        if exe.startswith(folder):
            found.append(int(name))
    return sorted(found)


def wait_for_program_under(folder, timeout=START_TIMEOUT_S):
    return wait_until(lambda: programs_under(folder), timeout, what=f"a program running from {folder}")[0]


def main_window_of(session, pid, timeout=START_TIMEOUT_S):
    """The visible main window of process `pid`: titled "<page> — Pelmora Crewdesk"."""
    def shown():
        if not os.path.exists(f"/proc/{pid}"):
            raise AssertionError(f"the program {pid} ended before its main window was shown")
        for window in session.x.windows(f" \u2014 {re.escape(PRODUCT)}$", visible=True):
            try:
                if window.pid() == pid:
                    return window
            except Exception:  # noqa: BLE001 - a window that went away while we looked
                continue
        return None
    return wait_until(shown, timeout, what=f"the main window of {pid}")


def stop(pid):
    """Ends a program that is not our child, if it still runs."""
    try:
        os.kill(pid, 15)
    except ProcessLookupError:
        pass


def wait_for_exit(pid, timeout=STEP_TIMEOUT_S):
    wait_until(lambda: not os.path.exists(f"/proc/{pid}") or _state(pid) == "Z", timeout,
               what=f"process {pid} to end")


def _state(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            raw = f.read()
        return raw[raw.rfind(b")") + 2:].split()[0].decode()
    except OSError:
        return None


def read_text(path):
    """A file's text, or "" while there is none."""
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def stderr_of_warning(text):
    return "web-process extension is not installed" in text
