"""Helpers of the updater's end-to-end tests (e2e_update_*.py).

- A stand-in installer: a small shell script, signed with the build's update
  key through tools/standin/publish_update.py, that records how it was started
  (its arguments, its path, the modes of the file and its folder, its session)
  into a folder the test names, and then plays "the new version": a process
  that waits until the program that handed over has ended and says so.
- The feed: publishing an installer, reading and rewriting the feed document,
  the installer's file entry, and the stand-in's request log.
- The client: started in a desktop session of its own (Dutch texts), its
  windows found by their titles, its tray item, its menu bar reached by
  keyboard.
- Screenshot-level readings: the widths of the lines of text a page shows,
  and how far right the menu bar's entries reach.

The build's update key comes from CREWDESK_DEVKEY (the secret half of the
development key a build makes in <build>/devkey/); a client that checks in the
background every few seconds from CREWDESK_SHORT_INTERVAL_BINARY (see
CMakeLists.txt).
"""

import base64
import dataclasses
import json
import os
import re
import shlex
import subprocess
import sys
import unittest

import dbus

import crewdesk_e2e
from harness import Session, images, wait_until

PRODUCT = "Pelmora Crewdesk"
LANG = "nl_NL.UTF-8"
PLATFORM = "linux-x86_64"
FEED_PATH = f"/updater/{PLATFORM}/latest.json"
FILES_PATH = "/updater/files/"
HANDOVER_ARGS = ["/P", "/R", "/UPDATE", "/ARGS"]
PUBLISH = crewdesk_e2e.SOURCE_DIR / "tools" / "standin" / "publish_update.py"
PYTHON = "/usr/bin/python3"

START_TIMEOUT_S = 90   # X, bus, web engine, health probe and feed on two busy cores
STEP_TIMEOUT_S = 30
EXIT_TIMEOUT_S = 60    # from a hand-over to the end of the process

# What the client says in Dutch (the session's language).
ENTRY = "\u25cf Bijwerken naar {}"
BUSY = "Bezig met bijwerken\u2026"
OPEN = "Openen"
QUIT = "Afsluiten"
NEW_VERSION_TITLE = "Nieuwe versie {} beschikbaar"
TOOLTIP = "Pelmora Crewdesk \u2014 nieuwe versie {} beschikbaar"
LATEST_TITLE = "U gebruikt de nieuwste versie"
LATEST_BODY = "Er is geen nieuwere versie van het programma."
FAILED_TITLE = "Bijwerken lukt nu niet"
INSTALLING_TITLE = "Update wordt ge\u00efnstalleerd"


# --- keys and the stand-in installer ------------------------------------------

def devkey():
    """The secret half of the build's update key; skips the test without it
    (a build configured with an explicit CREWDESK_UPDATE_PUBKEY has none)."""
    path = os.environ.get("CREWDESK_DEVKEY", "")
    if not path or not os.path.isfile(path):
        raise unittest.SkipTest(f"no development update key at {path!r}: the build was given a public key")
    return path


def short_interval_binary():
    path = os.environ.get("CREWDESK_SHORT_INTERVAL_BINARY", "")
    if not path or not os.access(path, os.X_OK):
        raise unittest.SkipTest(f"the short-interval client {path!r} is not built "
                                "(build the target crewdesk_kort_interval)")
    return path


def make_key_pair(folder):
    """Another minisign key pair, without a password: (public, secret) paths."""
    public, secret = os.path.join(folder, "ander.pub"), os.path.join(folder, "ander.key")
    subprocess.run(["minisign", "-G", "-W", "-f", "-p", public, "-s", secret], check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return public, secret


INSTALLER_SCRIPT = r"""#!/bin/sh
# Stand-in installer of the update tests. It records how it was started, then
# plays the new version: a process that starts once the program that handed
# over has ended (its parent; at most a minute of waiting).
runs={runs}
run="$runs/run.$$"
mkdir "$run" || exit 1
printf '%s\0' "$@" >"$run/args"
printf '%s\n' "$0" >"$run/path"
stat -c '%a' "$0" "${{0%/*}}" >"$run/modes"
cat /proc/$$/stat >"$run/stat"
old=$PPID
printf '%s\n' "$old" >"$run/parent"
(
  # A parent of 1: the program had ended before this shell read its parent.
  i=0
  while [ "$old" != 1 ] && [ $i -lt 1200 ] && [ -r "/proc/$old/stat" ] && [ "$(sed 's/^.*) //; s/ .*//' "/proc/$old/stat")" != Z ]; do
    sleep 0.05
    i=$((i + 1))
  done
  if [ $i -lt 1200 ]; then echo started; else echo "old program still running"; fi >"$run/new-version.tmp"
  mv "$run/new-version.tmp" "$run/new-version"
) </dev/null >/dev/null 2>&1 &
touch "$run/done"
"""


@dataclasses.dataclass
class Run:
    """One start of the stand-in installer, as it recorded it."""
    folder: str
    args: list
    path: str
    modes: list        # octal text: the file's, then its folder's
    pid: int
    session_id: int
    parent: int

    def new_version(self):
        """"started" once the new version ran after the old program ended; None before."""
        try:
            with open(os.path.join(self.folder, "new-version"), encoding="utf-8") as f:
                return f.read().strip()
        except FileNotFoundError:
            return None


class Installers:
    """Stand-in installers of one test session and the record of their starts."""

    def __init__(self, session):
        self.session = session
        self.runs_dir = session.path("installer-runs")
        os.makedirs(self.runs_dir, exist_ok=True)
        self._count = 0

    def script(self, name=None):
        """Writes a new stand-in installer script; returns its path."""
        self._count += 1
        path = self.session.path(name or f"installer-{self._count}.sh")
        with open(path, "w", encoding="utf-8") as f:
            f.write(INSTALLER_SCRIPT.format(runs=shlex.quote(self.runs_dir)))
        os.chmod(path, 0o644)  # the client must make it runnable itself
        return path

    def runs(self):
        """Every completed start so far, oldest first."""
        out = []
        for name in sorted(os.listdir(self.runs_dir)):
            folder = os.path.join(self.runs_dir, name)
            if not os.path.exists(os.path.join(folder, "done")):
                continue
            with open(os.path.join(folder, "args"), "rb") as f:
                args = [a.decode("utf-8", "replace") for a in f.read().split(b"\0")[:-1]]
            with open(os.path.join(folder, "stat"), "rb") as f:
                raw = f.read()
            fields = raw[raw.rfind(b")") + 2:].split()  # state ppid pgrp session ...
            out.append(Run(folder=folder, args=args, path=_read(folder, "path").strip(),
                           modes=_read(folder, "modes").split(), pid=int(raw.split()[0]),
                           session_id=int(fields[3]), parent=int(_read(folder, "parent"))))
        return sorted(out, key=lambda r: os.stat(os.path.join(r.folder, "args")).st_mtime_ns)

    def wait_for_run(self, timeout=STEP_TIMEOUT_S):
        return wait_until(lambda: self.runs()[-1] if self.runs() else None, timeout,
                          what="the installer to be started")


def _read(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        return f.read()


# --- the feed ---------------------------------------------------------------------

def publish(installer, version="1.4.2", key=None, signed_version=None):
    """Signs `installer` and offers it through the feed as `version`; returns
    the feed document. The signed comment names `signed_version` (default:
    `version`; "" names none)."""
    extra = [] if signed_version is None else ["--signed-version", signed_version]
    subprocess.run([PYTHON, str(PUBLISH), "--state", str(crewdesk_e2e.state_path()), "--version", version,
                    "--installer", installer, "--secret-key", key or devkey(), *extra],
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return feed_document()


def feed_document():
    return crewdesk_e2e.read_state()["feeds"][PLATFORM]["json"]


def set_feed(answer):
    """What the feed answers: a document (dict with "version"), a status, "silent", or an answer object."""
    if isinstance(answer, dict) and ("version" in answer or "name" in answer):
        answer = {"json": answer}
    state = crewdesk_e2e.read_state()
    state.setdefault("feeds", {})[PLATFORM] = answer
    crewdesk_e2e.write_state(state)


def file_name(document):
    """The name of the installer's file entry, from the document's download address."""
    url = document["platforms"][PLATFORM]["url"]
    return url.rsplit("/", 1)[1]


def set_file(name, answer):
    """What the installer's address answers: a path, or an answer object."""
    state = crewdesk_e2e.read_state()
    state.setdefault("files", {})[name] = answer
    crewdesk_e2e.write_state(state)


def file_answer(name):
    """The file entry as an answer object (a bare path becomes {"file": path})."""
    entry = crewdesk_e2e.read_state()["files"][name]
    return {"file": entry} if isinstance(entry, str) else dict(entry)


def signature_file(document):
    """The decoded minisign signature file of the document's entry, as text lines."""
    return base64.b64decode(document["platforms"][PLATFORM]["signature"]).decode().splitlines()


def with_signature(document, lines):
    """A copy of the document whose entry carries the signature file `lines`."""
    copy = json.loads(json.dumps(document))
    text = "\n".join(lines) + "\n"
    copy["platforms"][PLATFORM]["signature"] = base64.b64encode(text.encode()).decode()
    return copy


def log_mark():
    """A position in the stand-in's request log; pass it as `since` below."""
    return len(crewdesk_e2e.requests())


def feed_requests(since=0):
    return [r for r in crewdesk_e2e.requests()[since:] if r.get("path") == FEED_PATH]


def file_requests(since=0):
    return [r for r in crewdesk_e2e.requests()[since:] if r.get("path", "").startswith(FILES_PATH)]


def standin_with_certificate(action, cert=None, key=None):
    """Starts or stops the stand-in; started with another certificate if given."""
    env = dict(os.environ)
    if cert is not None:
        env.update(STANDIN_CERT=cert, STANDIN_KEY=key)
    subprocess.run([os.environ["STANDIN_CTL"], action], check=True, capture_output=True, env=env, timeout=60)


def certificate_for(name, folder, ca=None):
    """A server certificate for `name` (or a list of names), issued by `ca`
    ((certificate, key) paths; default: the sandbox's test CA, trusted like
    the stand-in's own): (certificate, key) paths."""
    names = [name] if isinstance(name, str) else list(name)
    ca_cert, ca_key = ca or (os.path.join(os.environ["STANDIN_DIR"], "ca.pem"),
                             os.path.join(os.environ["STANDIN_DIR"], "ca.key"))
    base = os.path.join(folder, names[0] + ("" if ca is None else "-" + os.path.splitext(os.path.basename(ca_cert))[0]))
    cert, key, request, extensions = (base + ".pem", base + ".key", base + ".csr", base + ".ext")
    with open(extensions, "w", encoding="ascii") as f:
        f.write(f"subjectAltName={','.join('DNS:' + n for n in names)}\nbasicConstraints=critical,CA:FALSE\n"
                "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
    for argv in (["openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                  "-keyout", key, "-out", request, "-subj", f"/CN={names[0]}"],
                 ["openssl", "x509", "-req", "-in", request, "-CA", ca_cert, "-CAkey", ca_key,
                  "-set_serial", "0x5eed", "-days", "1", "-sha256", "-extfile", extensions, "-out", cert]):
        subprocess.run(argv, check=True, capture_output=True, timeout=60)
    return cert, key


def untrusted_ca(folder, name="onbekend-ca"):
    """A CA made just now, in no trust store: (certificate, key) paths."""
    cert, key = os.path.join(folder, f"{name}.pem"), os.path.join(folder, f"{name}.key")
    subprocess.run(["openssl", "req", "-x509", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=Crewdesk unknown test CA",
                    "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"],
                   check=True, capture_output=True, timeout=60)
    return cert, key


# --- the client ----------------------------------------------------------------------

def desktop():
    """The desktop session the updater tests run in: a window manager, our
    notification server and tray host, Dutch texts."""
    return Session(window_manager=True, notifications=True, tray=True, lang=LANG)


def start(session, args=(), binary=None, name=None):
    """Starts the client as a user would (the normal build unless `binary`)."""
    if binary is None:
        return crewdesk_e2e.start_client(session, args=args, name=name or "crewdesk")
    return session.launch([binary, *args], name=name or os.path.basename(binary))


# The windows' titles: the start window carries the product name; the main
# window the stand-in's start page title ("Werkplek") followed by it.
WINDOW_TITLES = {"start": PRODUCT, "main": f"Werkplek \u2014 {PRODUCT}"}


def client_windows(session, program, name, visible=True):
    """The client's windows of one kind ("start" or "main"), found by their exact title."""
    found = []
    for window in session.x.windows(f"^{re.escape(WINDOW_TITLES[name])}$", visible=visible):
        try:
            if window.pid() in (None, program.pid):
                found.append(window)
        except Exception:  # noqa: BLE001 - a window that went away while we looked
            continue
    return found


def wait_for_window(session, name, program, timeout=START_TIMEOUT_S):
    """The client's visible window of this kind; fails at once if the client ends."""
    def found():
        program.assert_running()
        return client_windows(session, program, name)
    return wait_until(found, timeout, what=f"the client's {name} window to be shown")[0]


def wait_for_handover(session, program, timeout=START_TIMEOUT_S):
    """Waits until the main window is shown and the start window has gone; returns the main window."""
    main = wait_for_window(session, "main", program, timeout)
    wait_until(lambda: not client_windows(session, program, "start"), STEP_TIMEOUT_S,
               what="the start window to close")
    return main


def update_folders(session):
    """Folders the client made for installers in its runtime folder."""
    return sorted(n for n in os.listdir(session.runtime_dir) if n.startswith("crewdesk-update-"))


def tray_item(session, program, timeout=START_TIMEOUT_S):
    """The client's tray item."""
    return session.tray.wait_for_item(lambda item: item.owner_pid() == program.pid, timeout=timeout)


def top_of_tray_menu(item):
    """The tray menu's visible entries as (label, enabled) pairs; separators as ("-", True)."""
    root = item.menu()
    return [("-", True) if e.type == "separator" else (e.label, e.enabled) for e in root.children if e.visible]


def click_together(session, item, entry, times=2):
    """Clicks a tray menu entry `times` times in one go, the way a host passes
    on clicks that came quickly: one dbusmenu EventGroup call, so that every
    click reaches the program before it could change the menu in between."""
    events = [(entry.id, "clicked", dbus.Int32(0, variant_level=1), 0)] * times
    session.bus().call_blocking(item.bus_name, item.menu_path(), "com.canonical.dbusmenu",
                                "EventGroup", "a(isvu)", (events,))


def notifications_since(session, mark):
    return [n for n in session.notifications.notifications()[mark:]]


def summaries(session, mark=0):
    return [n["summary"] for n in notifications_since(session, mark)]


BADGE_ORANGE = (249, 115, 22)


def icon_corner_colour(window):
    """The colour (r, g, b) at the middle of the lower-right quarter of the
    window's largest icon, where the update badge goes; None without an icon."""
    icons = window.icons()
    if not icons:
        return None
    width, height, pixels = icons[0]
    argb = pixels[(height * 3 // 4) * width + width * 3 // 4]
    return ((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF)


def is_badge_orange(colour):
    return colour is not None and all(abs(a - b) <= 24 for a, b in zip(colour, BADGE_ORANGE))


def choose_check_for_updates(main_window):
    """Help → Check for updates, from the keyboard as a user would: F10 opens
    the menu bar at its first menu (File); three steps right reach Help, whose
    first entry is "Check for updates"."""
    main_window.activate()
    main_window.press("F10")
    main_window.press("Right", "Right", "Right")
    main_window.press("Down", "Return")


# --- a test case with a desktop of its own ------------------------------------------

class UpdateTestCase(unittest.TestCase):
    """Each test gets a fresh stand-in state, a desktop session (closed with its
    logs printed when the test failed), stand-in installers, and a mark in the
    request log from which its requests count."""

    def setUp(self):
        crewdesk_e2e.write_state({})
        self.mark = log_mark()
        self.session = self._open_session()
        self.addCleanup(self._close_session)
        self.installers = Installers(self.session)

    @staticmethod
    def _open_session():
        # Xvfb now and then dies at start when another sandbox on the machine
        # starts its own (both are display :0 and compile the same keymap
        # file); one more try then, and only then.
        try:
            return desktop().__enter__()
        except RuntimeError as error:
            if "Xvfb" not in str(error):
                raise
            print(f"e2e_update: the desktop did not start ({error}); once more", file=sys.stderr)
            return desktop().__enter__()

    def _close_session(self):
        result = self._outcome.result  # unittest records a failure as soon as it happens
        failed = any(test is self or getattr(test, "test_case", None) is self
                     for test, _ in result.errors + result.failures)
        self.session.close(failed=failed)

    def feed_requests(self):
        return feed_requests(self.mark)

    def file_requests(self):
        return file_requests(self.mark)


# --- screenshots -----------------------------------------------------------------------

def window_shot(session, window, name):
    """A PNG of what the window shows, cut from a picture of the whole screen
    (a picture of the window alone can hang when it closes meanwhile)."""
    whole = session.screenshot(name + "-screen")
    box = window.geometry()
    path = session.path("logs", f"{name}.png")
    subprocess.run(["convert", whole, "-crop", f"{box.width}x{box.height}+{box.x}+{box.y}", "+repage",
                    f"png:{path}"], check=True, capture_output=True, timeout=30)
    return path


MENU_BAR_HEIGHT = 24  # pixels of the window's top taken as its menu bar


def menu_bar_text_end(session, main_window, name, threshold=0.45):
    """How far right the menu bar's texts reach, in pixels from the window's
    left edge (a screenshot reading: the rightmost dark pixel in the bar)."""
    shot = window_shot(session, main_window, name)
    width, _height = images.image_size(shot)
    raw = subprocess.run(["convert", shot, "-crop", f"{width}x{MENU_BAR_HEIGHT}+0+0", "+repage",
                          "-colorspace", "Gray", "-depth", "8", "gray:-"],
                         capture_output=True, check=True, timeout=30).stdout
    limit = int(threshold * 255)
    end = -1
    for y in range(len(raw) // width):
        row = raw[y * width:(y + 1) * width]
        dark = [x for x, value in enumerate(row) if value < limit]
        if dark:
            end = max(end, dark[-1])
    return end


def text_lines(path, threshold=0.45):
    """The lines of dark text a screenshot shows, top to bottom, as the width
    in pixels of each: bands of pixel rows holding a pixel darker than
    `threshold` (0 black, 1 white). Light decoration (the orange logo,
    shadows, the progress bar) stays above the threshold."""
    width, height = images.image_size(path)
    raw = subprocess.run(["convert", path, "-colorspace", "Gray", "-depth", "8", "gray:-"],
                         capture_output=True, check=True, timeout=30).stdout
    limit = int(threshold * 255)
    lines, left, right = [], None, None
    for y in range(height + 1):
        row = raw[y * width:(y + 1) * width] if y < height else b""
        dark = [x for x, value in enumerate(row) if value < limit]
        if dark:
            left = dark[0] if left is None else min(left, dark[0])
            right = dark[-1] if right is None else max(right, dark[-1])
        elif left is not None:
            lines.append(right - left + 1)
            left = right = None
    return lines
