"""Helpers of the end-to-end tests of the menu bar, its commands, the tray
icon and closing the main window to the tray.

- A probe page served at the start address (a "routes" entry of the
  stand-in's state for "/"): it reports to /api/meld when it loads, its
  width in CSS pixels whenever that changes (the page zoom shows as a
  narrower or wider page in a window of the same size), and every edit of
  its text field. Each report carries the page load it belongs to and a
  number, so that reports that overtake each other on the way are still
  read in order.
- Starting the client and waiting for the main window after the hand-over.
- Choosing menu entries with the keyboard, as a user does: F10 opens the
  menu bar's first menu, Left/Right move between menus, Up/Down between
  entries (Up from no selection is the last entry).
- Window states as a window manager (openbox) reports them: shown, hidden
  to the tray (withdrawn), minimised (iconic).
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import crewdesk_e2e  # noqa: E402
from harness import WaitTimeout, wait_until  # noqa: E402

PRODUCT = "Pelmora Crewdesk"
VERSION = "1.4.1"
COPYRIGHT = "\u00a9 Pelmora Software"
MAIN_TITLE = r" \u2014 Pelmora Crewdesk$"   # "<document title> — Pelmora Crewdesk" after the hand-over
START_WINDOW_TITLE = r"^Pelmora Crewdesk$"
START_TIMEOUT_S = 90   # start window, health probe, feed, hand-over: seconds on a busy machine
STEP_TIMEOUT_S = 20    # one reaction to a key, a click or a D-Bus call
IMAGE_TIMEOUT_S = 30

# Position of each submenu in the bar, counted from the first (File).
FILE, EDIT, VIEW, HELP = range(4)

# The same texts in the three interface languages, keyed by LANG.
LANGUAGES = {
    "nl_NL.UTF-8": {
        "about": f"Desktopprogramma voor {crewdesk_e2e.APP_HOST} \u00b7 {COPYRIGHT}",
        "tray": ["Openen", "Afsluiten"],
        "still_running": ("Pelmora Crewdesk draait door",
                          "Het programma staat in het systeemvak. Klik het pictogram om verder te gaan, "
                          "of kies Afsluiten."),
    },
    "en_GB.UTF-8": {
        "about": f"Desktop program for {crewdesk_e2e.APP_HOST} \u00b7 {COPYRIGHT}",
        "tray": ["Open", "Quit"],
    },
    "tr_TR.UTF-8": {
        "about": f"{crewdesk_e2e.APP_HOST} masa\u00fcst\u00fc program\u0131 \u00b7 {COPYRIGHT}",
        "tray": ["A\u00e7", "\u00c7\u0131k\u0131\u015f"],
    },
}
NL = LANGUAGES["nl_NL.UTF-8"]


# --- the probe page ---------------------------------------------------------

PROBE_TITLE = "Proefpagina"
PROBE_TEXT = "eerste regel"
PROBE_PAGE = """<!doctype html>
<html lang="nl">
<head>
<meta charset="utf-8">
<title>%(title)s</title>
<style>
  html, body { margin: 0; height: 100%%; overflow: hidden; }
  textarea { position: fixed; left: 0; top: 0; width: 100%%; height: 100%%; box-sizing: border-box; }
</style>
</head>
<body>
<textarea id="veld">%(text)s</textarea>
<script>
'use strict';
// Which load of the page this is, and the order of its reports.
const lading = Date.now().toString(36) + Math.random().toString(36).slice(2);
let volgnummer = 0;
function meld(soort, data) {
  const query = new URLSearchParams({ soort, data: JSON.stringify(Object.assign({ lading, nr: ++volgnummer }, data)) });
  return fetch('/api/meld?' + query, { cache: 'no-store' }).catch(() => {});
}
meld('geladen', {});
let breedte = -1;
setInterval(() => {
  if (innerWidth !== breedte) {
    breedte = innerWidth;
    meld('breedte', { breedte });
  }
}, 50);
const veld = document.getElementById('veld');
veld.addEventListener('input', (e) => meld('invoer', { waarde: veld.value, soort: e.inputType }));
</script>
</body>
</html>
""" % {"title": PROBE_TITLE, "text": PROBE_TEXT}


def serve_probe_page():
    """Puts the probe page at the start address."""
    crewdesk_e2e.update_state(routes={"/": {"body": PROBE_PAGE, "content_type": "text/html; charset=utf-8"}})


def reports(kind):
    """The probe page's reports of `kind` ("geladen", "breedte", "invoer"): their
    data, page loads in the order they began, each load's reports in the
    order the page made them."""
    loads = []
    found = []
    for request in crewdesk_e2e.requests():
        meld = request.get("meld")
        if not isinstance(meld, dict) or not isinstance(meld.get("data"), dict):
            continue
        data = meld["data"]
        if data.get("lading") not in loads:
            loads.append(data.get("lading"))
        if meld.get("soort") == kind:
            found.append(data)
    found.sort(key=lambda d: (loads.index(d.get("lading")), d.get("nr", 0)))
    return found


def page_width():
    """The latest width the page reported, in CSS pixels, or None."""
    widths = reports("breedte")
    return widths[-1]["breedte"] if widths else None


# --- the client ---------------------------------------------------------------

def start_client(session, lang=None, name="crewdesk"):
    """Starts the client (LANG=`lang` if given) and returns it with its main
    window, once the hand-over has shown that."""
    app = crewdesk_e2e.start_client(session, extra_env={"LANG": lang} if lang else None, name=name)
    window = wait_for_main_window(session, app)
    return app, window


def wait_for_main_window(session, app):
    def shown():
        app.assert_running()
        return [w for w in session.x.windows(MAIN_TITLE, visible=True) if w.pid() == app.pid]
    return wait_until(shown, START_TIMEOUT_S, what="the main window after the hand-over")[0]


def notifications_from(session, app, summary=None):
    """The notifications `app` sent, in order (only those titled `summary`, if given)."""
    return [n for n in session.notifications.notifications()
            if n["sender_pid"] == app.pid and (summary is None or n["summary"] == summary)]


def wait_for_notifications(session, app, count, summary=None):
    """Waits until `app` has sent `count` notifications (titled `summary`) and returns them."""
    return wait_until(lambda: (lambda found: found if len(found) >= count else None)(
        notifications_from(session, app, summary)), STEP_TIMEOUT_S,
        what=f"{count} notification(s) {summary or ''} from pid {app.pid}")


def tray_item_of(session, app):
    """The tray item the client registered, once the client has taken in the
    tray host's answers (see `bus_round_trip`)."""
    item = session.tray.wait_for_item(lambda item: item.owner_pid() == app.pid, timeout=STEP_TIMEOUT_S)
    bus_round_trip(item)
    return item


def bus_round_trip(item):
    """A call to the client's tray item and its answer. The client handles
    what the bus brings in order, so every message that reached it before
    (the watcher's answers, the news that the watcher has gone) has been
    handled once this returns, and a close request sent now meets a client
    that knows whether a tray shows its icon."""
    item.properties()


# --- the menu bar, from the keyboard -----------------------------------------

def choose(window, submenu, up=0, down=0):
    """Chooses an entry of the menu bar with the keyboard: F10 opens the first
    submenu, Right moves `submenu` menus on, then Up `up` times (from no
    selection the first Up selects the last entry) or Down `down` times
    (the first Down selects the first entry; separators are skipped), and
    Return chooses."""
    if (up > 0) == (down > 0):
        raise ValueError("give exactly one of up and down")
    window.press("F10", *["Right"] * submenu, *["Up"] * up, *["Down"] * down, "Return")


def about(window):
    """Help › About: the last entry of the Help menu."""
    choose(window, HELP, up=1)


# --- window states (with openbox) ---------------------------------------------

def is_shown(window):
    return window.map_state() == "viewable" and window.wm_state() == "normal" and not window.is_hidden()


def is_hidden_to_tray(window):
    """Withdrawn: unmapped and not minimised (a minimised window is iconic and
    _NET_WM_STATE_HIDDEN, and a window manager's task list still shows it)."""
    return (window.map_state() == "unmapped" and window.wm_state() in (None, "withdrawn")
            and not window.is_hidden())


def is_minimised(window):
    return window.map_state() != "viewable" and window.wm_state() == "iconic" and window.is_hidden()


def is_active(session, window):
    return session.x.active_window() == window


def wait_state(window, predicate, what):
    try:
        wait_until(lambda: predicate(window), STEP_TIMEOUT_S, what=f"{window} to be {what}")
    except WaitTimeout as e:
        raise WaitTimeout(f"{e}; it is {window.map_state()}, WM_STATE {window.wm_state()}, "
                          f"{sorted(window.net_wm_state())}") from None


# --- pointer and pictures -------------------------------------------------------

def click(session, x, y):
    """A left click at screen position (x, y), through XTEST."""
    session.x.xdotool("mousemove", "--sync", x, y, "click", "1")


def pixels(path, rect):
    """The raw RGB bytes of the part `rect` (x, y, width, height) of an image."""
    x, y, width, height = rect
    done = subprocess.run(["convert", path, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "rgb:-"],
                          capture_output=True, timeout=IMAGE_TIMEOUT_S, check=True)
    return done.stdout
