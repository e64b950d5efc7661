"""Loads the start page into a real WebKitGTK view, the way the client does.

The page is served from the client's local asset origin
(crewdesk://localhost/index.html) with its health address pointed at a
loopback server of the test. Before the page's own script runs, fake_env.js
gives it a fake host bridge, a clock that only moves when the test says so,
and a recorder of page errors. Tests read the page through JavaScript.

Needs DISPLAY and a session bus; run_page_tests.py provides both.
"""

import json
import os
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gio, GLib, Gtk, WebKit2  # noqa: E402

from health_server import HealthServer  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE_URL = "crewdesk://localhost/index.html"
HOST_PLACEHOLDER = "https://__CREWDESK_HOST__"
START_TIME_MS = 1_700_000_000_000
DEADLINE_S = 20.0
LOAD_DEADLINE_S = 60.0

# Reads what the user sees. A panel counts as shown when its computed style
# displays it (whatever its hidden attribute says); "both" or "none" would be a
# fault of the page.
STATE_JS = """
const state = () => {
  const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
  const panels = ['bezig', 'offline'].filter(shown);
  return {
    panel: panels.length === 1 ? panels[0] : (panels.length ? 'both' : 'none'),
    status: document.getElementById('bezig-tekst').textContent,
    footer: document.getElementById('voet').textContent,
    timers: window.__test.timers(),
  };
};
"""

# What a host that finds nothing to install answers.
HOST_ANSWERS = {
    "programmataal": {"value": "nl"},
    "werkomgeving_bereikbaar": {"value": None},
    "afsluiten": {"value": None},
}


def spin_until(condition, timeout, what):
    """Runs the GLib main loop until `condition()` is true or the deadline passes."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    # A periodic wake-up so that the deadline is seen even when nothing happens.
    ticker = GLib.timeout_add(20, lambda: True)
    try:
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out after {timeout} s waiting for {what}")
            context.iteration(True)
    finally:
        GLib.source_remove(ticker)


class PageHost:
    """One web context for a whole test run; each case opens its own view."""

    def __init__(self, page_path):
        with open(page_path, encoding="utf-8") as f:
            self.source = f.read()
        with open(os.path.join(HERE, "fake_env.js"), encoding="utf-8") as f:
            self._fake_env = f.read()
        Gtk.init(None)
        self._context = WebKit2.WebContext.new_with_website_data_manager(
            WebKit2.WebsiteDataManager.new_ephemeral())
        self._context.register_uri_scheme("crewdesk", self._serve)
        self._pages = {}

    def _serve(self, request):
        html = self._pages.get(request.get_web_view())
        if html is None or request.get_uri() != PAGE_URL:
            request.finish_error(GLib.Error.new_literal(Gio.io_error_quark(), "not found", Gio.IOErrorEnum.NOT_FOUND))
            return
        data = GLib.Bytes.new(html.encode("utf-8"))
        request.finish(Gio.MemoryInputStream.new_from_bytes(data), data.get_size(), "text/html")

    def open(self, *, server="ok", bridge=True, answers=None, language=None, scripts=True, reduced_motion=False,
             card=None):
        """Opens the page in a fresh window.

        server:   the health server's first mode (see health_server.py)
        bridge:   whether the host bridge window.__CREWDESK__ exists
        answers:  per command {"value": v} or {"reject": text}, over HOST_ANSWERS
        language: what navigator.language reports (None: the engine's own)
        scripts:  False loads the document without running its script
        reduced_motion: the desktop asks for less motion (GTK's animations off,
                  which WebKitGTK reports as prefers-reduced-motion: reduce)
        card:     the offline card's prelude as the program writes it, with these
                  values ({"taal", "poging", "terug"}; "terug" may name a path
                  of the health server as "{origin}/path"); None: the start page
        """
        Gtk.Settings.get_default().props.gtk_enable_animations = not reduced_motion
        return Page(self, server, bridge, answers, language, scripts, card)


def card_prelude(values):
    """The script the program puts at the start of the page's head for the
    offline card (common/offlinekaart.cpp, kaart_voorwerk)."""
    text = json.dumps(values, sort_keys=True, separators=(",", ":"))
    text = text.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026")
    return f"<script>window.__CREWDESK_KAART__ = Object.freeze({text});</script>"


class Page:
    def __init__(self, host, server_mode, bridge, answers, language, scripts, card=None):
        self._host = host
        self.server = HealthServer(server_mode)
        settings = dict(bridge=bridge, answers={**HOST_ANSWERS, **(answers or {})}, now=START_TIME_MS)
        if language is not None:
            settings["language"] = language

        manager = WebKit2.UserContentManager()
        manager.add_script(WebKit2.UserScript.new(
            f"{{\nconst CASE = {json.dumps(settings)};\n{host._fake_env}\n}}",
            WebKit2.UserContentInjectedFrames.TOP_FRAME,
            WebKit2.UserScriptInjectionTime.START, None, None))
        self.view = WebKit2.WebView(web_context=host._context, user_content_manager=manager)
        # Without markup scripts the document is seen as written; scripts the
        # test evaluates still run.
        self.view.get_settings().set_enable_javascript_markup(scripts)
        self.window = Gtk.Window(title="page test")
        self.window.set_default_size(460, 520)
        self.window.add(self.view)
        self.window.show_all()

        source = host.source.replace(HOST_PLACEHOLDER, self.server.origin)
        if card is not None:
            card = {k: v.replace("{origin}", self.server.origin) if isinstance(v, str) else v
                    for k, v in card.items()}
            source = source.replace("<head>", "<head>" + card_prelude(card), 1)
        host._pages[self.view] = source
        self.view.load_uri(PAGE_URL)
        try:
            self.wait(f"document.URL === {json.dumps(PAGE_URL)} && document.readyState === 'complete'"
                      " && window.__test !== undefined", timeout=LOAD_DEADLINE_S, what="the page to load")
        except BaseException:
            self.close()
            raise

    def close(self):
        if self.window is None:
            return
        self._host._pages.pop(self.view, None)
        # End the web process here: left to notice the closed connection by
        # itself, it may outlive its watchdog on a busy machine.
        self.view.terminate_web_process()
        self.window.destroy()
        self.window = None
        self.server.close()

    # --- reading and driving the page -------------------------------------------

    def run(self, body):
        """Runs a function body in the page and returns its JSON result."""
        script = f"JSON.stringify((function () {{ {body} }})())"
        outcome = {}

        def finished(view, result):
            try:
                outcome["value"] = view.evaluate_javascript_finish(result)
            except GLib.Error as error:
                outcome["error"] = error.message

        self.view.evaluate_javascript(script, -1, None, None, None, finished)
        spin_until(lambda: outcome, DEADLINE_S, "a script to finish")
        if "error" in outcome:
            raise AssertionError(f"script failed in the page: {outcome['error']}\n{body}")
        value = outcome["value"]
        return None if value.is_undefined() else json.loads(value.to_string())

    def js(self, expression):
        return self.run(f"return ({expression});")

    def wait(self, expression, timeout=DEADLINE_S, what=None):
        spin_until(lambda: self.js(expression), timeout, what or expression)

    def text(self, element_id):
        return self.js(f"document.getElementById({json.dumps(element_id)}).textContent")

    def state(self):
        """What the user sees, read in one go: the panel shown, the texts of
        status and footer; and the timers the page has running."""
        return self.run(f"{STATE_JS} return state();")

    def panel(self):
        return self.state()["panel"]

    def wait_panel(self, name):
        self.wait(f"(() => {{ {STATE_JS} return state().panel === {json.dumps(name)}; }})()",
                  what=f"the {name} panel")

    def act(self, statement):
        """Runs a statement in the page and returns the state right after it,
        before any network reply or promise reaction can change it."""
        return self.run(f"{STATE_JS} {statement}; return state();")

    def advance(self, ms):
        """Moves the page's clock on by `ms`, running the timers that fall due."""
        return self.act(f"window.__test.advance({int(ms)})")

    def click(self, element_id):
        return self.act(f"document.getElementById({json.dumps(element_id)}).click()")

    def online(self):
        return self.act("window.dispatchEvent(new Event('online'))")

    def timers(self):
        return self.js("window.__test.timers()")

    def calls(self):
        return self.js("window.__test.calls")

    def errors(self):
        return self.js("window.__test.errors")

    def settle(self):
        """Lets the promise reactions queued by the last step run (they run
        when the script that queued them ends, so one more round trip does)."""
        self.js("true")
