"""Helpers of the end-to-end tests of the client's edges: what it hands to the
desktop (links, sign-on, pop-ups, downloads).

- DesktopOpener: a recording default handler. A desktop entry in the
  session's XDG_DATA_HOME/applications, made the default for web and mail
  links and for the document types a download may have (mimeapps.list in
  XDG_CONFIG_HOME), whose command appends its argument to a JSON-lines file.
  What the client passes to GIO's g_app_info_launch_default_for_uri arrives
  there unchanged: a test reads exactly what the desktop was asked to open.
- Crewdesk: the client started in a session with the stand-in's lab page at
  its start address, found by its window role, and steered through the lab
  page: load a lab page with a given action, click its single control, read
  the window title.

The lab page (tools/standin/site/app/lab.html) reads its action from its own
address, so the main window must load a new address for each step. With
"start": "/lab" in the stand-in's state, the application host's "/" is a lab
page too; `Crewdesk.load_lab` makes the page the window shows now answer with
a redirect to a new lab page (a "routes" entry of the state) and reloads it
with the menu's Ctrl+R. Two paths take turns ("/lab" and "/"), so that a
redirect never points at its own path.
"""

import json
import os
import select
import shlex
import subprocess
import sys
import time
import unittest
import urllib.parse

import Xlib.error

import crewdesk_e2e
from harness import Session, wait_until

# Errors of a read racing a change: a window that went away, or a title that
# changed between the two requests python-xlib makes to read a property.
X_ERRORS = (Xlib.error.XError,)

PRODUCT = "Pelmora Crewdesk"
START_TIMEOUT_S = 90      # start window, health probe, feed, main window: seconds on a busy machine
STEP_TIMEOUT_S = 30       # one page load or one hand-over
SCREEN = "1600x1200x24"   # room for a 1400 x 900 main window and 1100 x 820 pop-ups with frames
OPENER_ID = "crewdesk-e2e-opener.desktop"
APP_PATHS = ("/", "/lab", "/rooster", "/bericht", "/iframe", "/ingelogd", "/brug")

# What the recording handler is the default for: web and mail links, and
# every type a test download may have, so that a file the client wrongly
# opens (a script, a program) is recorded instead of silently ignored.
OPENER_TYPES = (
    "x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto", "x-scheme-handler/tel",
    "application/pdf", "text/csv", "text/plain", "application/octet-stream",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "application/gzip", "application/x-compressed-tar", "application/x-tar",
    "application/x-shellscript", "application/x-executable", "application/x-pie-executable",
    "application/x-sharedlib", "application/vnd.microsoft.portable-executable", "application/x-msdos-program",
    "application/x-desktop", "application/x-msdownload", "application/x-ms-dos-executable",
    "application/x-python", "text/x-python", "text/x-python3", "inode/directory",
)

RECORDER_SCRIPT = """\
import json, sys, time
with open({log!r}, "a", encoding="utf-8") as f:
    f.write(json.dumps({{"argv": sys.argv[1:], "t": time.time()}}) + "\\n")
"""


class DesktopOpener:
    """The recording default handler of one session. Install before the
    client starts (GIO reads the desktop entries when first asked)."""

    def __init__(self, session):
        self.log_path = session.path("logs", "opened.jsonl")
        self._env = session.env
        script = session.path("opener.py")
        with open(script, "w", encoding="utf-8") as f:
            f.write(RECORDER_SCRIPT.format(log=self.log_path))
        applications = os.path.join(session.data_home, "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, OPENER_ID), "w", encoding="utf-8") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Crewdesk test opener\nNoDisplay=true\n"
                    f"Exec={shlex.quote(sys.executable)} {shlex.quote(script)} %u\n"
                    f"MimeType={';'.join(OPENER_TYPES)};\n")
        with open(os.path.join(session.config_home, "mimeapps.list"), "w", encoding="utf-8") as f:
            f.write("[Default Applications]\n")
            f.writelines(f"{kind}={OPENER_ID}\n" for kind in OPENER_TYPES)

    def opened(self):
        """Every argument handed over so far, in order. A local file arrives
        as its path (file:// URIs are turned into paths)."""
        out = []
        try:
            with open(self.log_path, encoding="utf-8") as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return out
        for line in lines:
            try:
                argv = json.loads(line)["argv"]
            except ValueError:
                continue  # still being written
            for arg in argv:
                if arg.startswith("file://"):
                    arg = urllib.parse.unquote(urllib.parse.urlsplit(arg).path)
                out.append(arg)
        return out

    def handles(self, path):
        """Whether the desktop would give this file to the recorder if asked
        to open it (so that a test's "never opened" can be trusted)."""
        probe = ("import sys; from gi.repository import Gio; "
                 "app = Gio.File.new_for_path(sys.argv[1]).query_default_handler(None); "
                 "print(app.get_id() if app else '')")
        done = subprocess.run([sys.executable, "-c", probe, path], env=self._env, capture_output=True,
                              text=True, timeout=STEP_TIMEOUT_S, check=False)
        return done.stdout.strip() == OPENER_ID


def lab_query(do, url, title, target=None, features=None, auto=False):
    """The query of a lab page: its action, the URL it acts on, its title;
    with `auto` it acts as it loads, without a user gesture."""
    params = [("do", do), ("url", url), ("title", title)]
    if target is not None:
        params.append(("target", target))
    if features is not None:
        params.append(("features", features))
    if auto:
        params.append(("auto", "1"))
    return urllib.parse.urlencode(params, quote_via=urllib.parse.quote)


def window_title(title):
    """The main window's title for a page titled `title`."""
    return f"{title} — {PRODUCT}"


def role(window):
    """WM_WINDOW_ROLE of an X window (the client sets it to the window's label), or None."""
    prop = window._property("WM_WINDOW_ROLE")  # noqa: SLF001 - the harness's property reader
    return bytes(prop.value).decode("utf-8", "replace") if prop is not None else None


def windows_by_role(session, visible=True):
    """{role: XWindow} of the client's titled windows."""
    for attempt in range(5):
        try:
            windows = session.x.windows(None, visible=visible)
            break
        except X_ERRORS:  # a title changed while it was read: read again
            if attempt == 4:
                raise
    found = {}
    for window in windows:
        try:
            name = role(window)
        except X_ERRORS:  # a window that went away while we looked
            continue
        if name:
            found[name] = window
    return found


def document_windows(session):
    """{role: XWindow} of the client's document windows on screen."""
    return {r: w for r, w in windows_by_role(session).items() if r.startswith("document-")}


def app_requests(host=None, path=None, since=0):
    """Requests in the stand-in's log from position `since` on, filtered."""
    out = []
    for entry in crewdesk_e2e.requests()[since:]:
        if "host" not in entry:
            continue
        if host is not None and entry["host"] != host:
            continue
        if path is not None and entry["path"] != path:
            continue
        out.append(entry)
    return out


def reports(kind, since=0):
    """The pages' reports (to /api/meld) of `kind`, as their data."""
    return [e["meld"]["data"] for e in crewdesk_e2e.requests()[since:] if e.get("meld", {}).get("soort") == kind]


def wait_report(kind, predicate, since=0, timeout=STEP_TIMEOUT_S):
    """Waits for a page's report of `kind` whose data matches; returns the data."""
    return wait_until(lambda: next((r for r in reports(kind, since) if predicate(r)), None), timeout,
                      what=f"a page to report {kind!r}")


DRAG_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness", "drag_source.py")


def drop_on(session, window, uri, attempts=3, arrived=None):
    """Drags `uri` with the mouse from a small window of its own and drops it
    in the middle of `window`, the way a user drags a link or a file there.
    Returns once the window took the address (a drop the window never asked
    the data of, on a busy machine, is made again) and, when `arrived` is
    given, once it says the drop had its effect (a drop whose data the window
    took but that led nowhere, also seen on a busy machine, is made again)."""
    source = subprocess.Popen([sys.executable, DRAG_SOURCE, uri], env=session.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)

    def line(timeout):
        ready, _, _ = select.select([source.stdout], [], [], timeout)
        return source.stdout.readline().split() if ready else []
    try:
        words = line(STEP_TIMEOUT_S)
        if words[:1] != ["ready"]:
            raise RuntimeError("the drag source did not come up")
        sx, sy = int(words[1]), int(words[2])
        g = window.geometry()
        tx, ty = g.x + g.width // 2, g.y + g.height // 2
        # A drag starts once the pointer moves a few pixels with the button
        # down; the target answers each motion before it takes a drop.
        steps = ["mousemove", sx, sy, "sleep", 0.3, "mousedown", 1, "sleep", 0.3]
        for i in range(1, 31):
            steps += ["mousemove", sx + (tx - sx) * i // 30, sy + (ty - sy) * i // 30, "sleep", 0.05]
        steps += ["mousemove", tx + 2, ty + 2, "sleep", 1, "mouseup", 1]
        for _ in range(attempts):
            session.x.xdotool(*steps)
            if line(STEP_TIMEOUT_S / 3)[:1] != ["given"]:
                continue
            deadline = time.monotonic() + STEP_TIMEOUT_S / 3
            while arrived is not None and not arrived() and time.monotonic() < deadline:
                time.sleep(0.1)
            if arrived is None or arrived():
                return
        raise RuntimeError(f"{window} never took the dropped address")
    finally:
        source.kill()
        source.wait()
        source.stdout.close()


class Crewdesk:
    """The client in a session of its own, with the lab page at its start
    address and the recording default handler installed. Use as a context
    manager; `session`, `opener`, `program` and `main` (the main window's
    XWindow) are set once it runs. `system_bus`: the client gets a system bus
    of the session's own (session.system_bus_address)."""

    def __init__(self, lang="C.UTF-8", system_bus=False):
        self._lang = lang
        self._system_bus = system_bus
        self.session = None
        self.opener = None
        self.program = None
        self.main = None
        self.routes = {}    # the stand-in's "routes" of the test, kept between steps
        self._path = "/"    # the application path the main window shows now
        self._step = 0

    def __enter__(self):
        crewdesk_e2e.write_state({"start": "/lab"})
        self.session = Session(window_manager=True, notifications=True, lang=self._lang, screen=SCREEN)
        self.session.__enter__()
        try:
            self.opener = DesktopOpener(self.session)
            if self._system_bus:
                self.session.start_system_bus()
            self.program = crewdesk_e2e.start_client(self.session)
            self.main = self.wait_for_role("main", timeout=START_TIMEOUT_S)
            self.wait_title(window_title("Lab"), timeout=START_TIMEOUT_S)
        except BaseException:
            self.session.close(failed=True)
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        failed = exc_type is not None
        try:
            if not failed:
                self.program.assert_running()
        finally:
            self.session.close(failed=failed)
        return False

    # --- windows -----------------------------------------------------------

    def wait_for_role(self, name, timeout=STEP_TIMEOUT_S):
        def found():
            self.program.assert_running()
            return windows_by_role(self.session).get(name)
        return wait_until(found, timeout, what=f"a visible window with role {name!r}", ignore=X_ERRORS)

    def roles(self):
        """Roles of the client's visible windows, sorted."""
        return sorted(windows_by_role(self.session))

    # --- what happened since a point in time ----------------------------------

    def mark(self):
        """A point in the request log and the hand-overs, for *_since."""
        return len(crewdesk_e2e.requests()), len(self.opener.opened())

    def handed_over_since(self, mark):
        return self.opener.opened()[mark[1]:]

    def requests_since(self, mark, host=None, path=None):
        return app_requests(host=host, path=path, since=mark[0])

    def wait_handed_over(self, mark, predicate=None, timeout=STEP_TIMEOUT_S):
        """Waits until something (matching `predicate`) was handed to the
        desktop after `mark`; returns it."""
        def found():
            self.program.assert_running()
            return next((a for a in self.handed_over_since(mark) if predicate is None or predicate(a)), None)
        return wait_until(found, timeout, what="the desktop to be asked to open something")

    def wait_title(self, title, window=None, timeout=STEP_TIMEOUT_S):
        """Waits until `window` (default: the main window) has exactly this title."""
        window = window or self.main

        def shown():
            self.program.assert_running()
            return window.title() == title
        try:
            wait_until(shown, timeout, what=f"the title {title!r}", ignore=X_ERRORS)
        except AssertionError as e:
            self.program.assert_running()
            raise AssertionError(f"{e}; the title is {self._title_or_none(window)!r}") from None

    @staticmethod
    def _title_or_none(window):
        try:
            return window.title()
        except X_ERRORS:
            return None

    def click_at(self, x, y, window=None):
        """Clicks at (x, y) of the window's client area, with the window in front."""
        window = window or self.main
        self.raise_window(window)
        g = window.geometry()
        # XTEST events arrive in order: the pointer is there before the click.
        # (No --sync: it waits forever when the pointer is already in place.)
        self.session.x.xdotool("mousemove", g.x + x, g.y + y, "click", "1")

    def raise_window(self, window=None):
        """Brings the window to the front (pop-ups may cover the main window)."""
        window = window or self.main
        window.activate()
        wait_until(lambda: self.session.x.active_window() == window, STEP_TIMEOUT_S,
                   what=f"{window} to be the active window", ignore=X_ERRORS)

    def click(self, window=None):
        """Clicks the middle of the window's page (the lab page's control
        covers it all), with the window in front."""
        window = window or self.main
        g = window.geometry()
        self.click_at(g.width // 2, g.height // 2, window)

    # --- the lab -------------------------------------------------------------

    def next_title(self, name="Stap"):
        """A page title not used before in this run, so that a page's arrival shows."""
        self._step += 1
        return f"{name} {self._step}"

    def set_routes(self, **routes_by_key):
        """Makes the stand-in answer these paths ("/weg") this way from now on."""
        self.routes = dict(routes_by_key)
        state = crewdesk_e2e.read_state()
        state["routes"] = dict(self.routes)
        crewdesk_e2e.write_state(state)

    def now_at(self, path):
        """Tells the helper which application path the main window shows now
        (after a test followed a link inside the application)."""
        self._path = path

    def load_lab(self, do, url, title=None, target=None, features=None, away=(), auto_outcome=None):
        """Makes the main window show a lab page with this action; returns its
        title. The page the window shows now answers with a redirect to it,
        and the window reloads (Ctrl+R). A link follows in the same window
        unless `target` says otherwise. `away`: pages of other hosts
        ("host/path") the window may show now, which redirect back too.
        `auto_outcome`: the page acts as it loads, without a gesture, and this
        is the outcome its title then shows."""
        title = title or self.next_title()
        if do == "link" and target is None:
            target = "_self"
        query = lab_query(do, url, title, target, features, auto=auto_outcome is not None)
        target_path = "/" if self._path == "/lab" else "/lab"
        redirect = {"status": 302, "headers": {"Location": f"{target_path}?{query}", "Cache-Control": "no-store"}}
        state = crewdesk_e2e.read_state()
        # Every page of the application but the target redirects, so that a
        # step that left the window on another page than the one noted still
        # comes back.
        # The test's own routes stay, so that a page the new lab page opens
        # as it loads is there before the step ends.
        state["routes"] = dict(self.routes)
        state["routes"].update({path: redirect for path in APP_PATHS if path != target_path})
        back = {"status": 302, "headers": {"Location": f"{crewdesk_e2e.APP_URL}{target_path}?{query}"}}
        state["routes"].update({key: back for key in away})
        crewdesk_e2e.write_state(state)
        self.main.press("ctrl+r")
        self._path = target_path
        self.wait_title(window_title(title if auto_outcome is None else f"{title} — gedaan: {auto_outcome}"))
        state["routes"] = dict(self.routes)
        crewdesk_e2e.write_state(state)
        return title

    def act(self, do, url, title=None, target=None, features=None):
        """Loads a lab page with this action and clicks its control; returns
        the page title. The title after the click is
        window_title(f"{title} — gedaan: {outcome}")."""
        title = self.load_lab(do, url, title, target, features)
        self.click()
        return title

    def try_and_go_on(self, url, doe):
        """Shows a page that tries `url` the way `doe` says (see TRYING_PAGE)
        and waits until it went on to "Rooster"; returns what it reported."""
        page = {"content_type": "text/html; charset=utf-8", "headers": {"Cache-Control": "no-store"},
                "body": TRYING_PAGE.format(doel=json.dumps(url), doe=json.dumps(doe))}
        self.set_routes(**{**self.routes, "/poging": page})
        mark = self.mark()
        self.act("link", "/poging")
        self.wait_title(window_title("Rooster"))
        self.now_at("/rooster")
        return wait_report("poging", lambda r: True, since=mark[0])

    def assert_still_on(self, title, outcome):
        """The main window still shows the lab page after its action."""
        self.wait_title(window_title(f"{title} — gedaan: {outcome}"))


# A page that tries one thing with an address and then, a moment later, goes
# on to the application's "Rooster" page: the window arriving there shows
# that the try left the page in place (a page the try replaced never goes on).
# `doe`: "go" (location.assign), "link" (a link the page clicks) or "frame"
# (an iframe of the address). Before that it reports what it sees ("poging"):
# whether a bridge is there, and what moving its own address to the one
# tried did (an error's name, or the address it then has).
TRYING_PAGE = """<!doctype html><title>Poging</title><p>Poging</p>
<a id="link" href="#">link</a><iframe id="kader" title="kader"></iframe>
<script src="/static/app.js"></script>
<script>
  'use strict';
  const doel = {doel};
  const doe = {doe};
  const gezien = {{ brug: typeof window.__CREWDESK__, webkit: typeof window.webkit }};
  try {{
    history.pushState(null, '', doel);
    gezien.adres = location.href;
  }} catch (fout) {{
    gezien.adres = fout.name;
  }}
  meld('poging', gezien);
  if (doe === 'frame') {{
    document.getElementById('kader').src = doel;
  }} else if (doe === 'link') {{
    document.getElementById('link').href = doel;
    document.getElementById('link').click();
  }} else {{
    location.assign(doel);
  }}
  setTimeout(() => location.assign('/rooster'), 1500);
</script>"""


class ClientTestCase(unittest.TestCase):
    """The tests of a class share one running client (starting it costs
    seconds); each test starts and ends with it running."""

    @classmethod
    def setUpClass(cls):
        cls.client = Crewdesk()
        cls.client.__enter__()
        cls.addClassCleanup(cls.client.__exit__, None, None, None)

    def setUp(self):
        self.c = self.client
        self.c.program.assert_running()

    def tearDown(self):
        self.c.program.assert_running()
