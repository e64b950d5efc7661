#!/usr/bin/python3
"""The stand-in's pages in the engine the client uses (WebKitGTK 4.1), over
HTTPS with the sandbox's CA: their scripts run, and the flows the end-to-end
tests rely on (marker, bridge probe, pop-up greeting, iframe, sign-on chain)
work. Runs inside run-in-sandbox.sh --xvfb --dbus."""

import os
import time
import unittest
import warnings

from sandbox_client import APP, SandboxTest, log_entries

try:
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ImportWarning)
        import gi
        gi.require_version("Gtk", "3.0")
        gi.require_version("WebKit2", "4.1")
        from gi.repository import GLib, Gtk, WebKit2
except (ImportError, ValueError):
    WebKit2 = None

MARKER = "window.__PELMORA_DESKTOP__ = { version: '1.4.1', platform: 'linux' };"


def run_until(condition, seconds=20):
    deadline = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while not condition():
        if time.monotonic() > deadline:
            return False
        context.iteration(False) or time.sleep(0.01)
    return True


def reports(kind):
    return [e["meld"]["data"] for e in log_entries() if e.get("meld", {}).get("soort") == kind]


class Browser:
    """A web view like the client's main window: the marker in every top-level page, pop-ups
    delivered into views of their own (or refused)."""

    def __init__(self, accept_popups):
        manager = WebKit2.UserContentManager()
        manager.add_script(WebKit2.UserScript(MARKER, WebKit2.UserContentInjectedFrames.TOP_FRAME,
                                              WebKit2.UserScriptInjectionTime.START, None, None))
        self.view = WebKit2.WebView(user_content_manager=manager, is_ephemeral=True)
        self.view.get_settings().set_javascript_can_open_windows_automatically(True)
        self.tls_errors, self.popups, self.windows = [], [], []
        self.popup_view = None
        self.view.connect("load-failed-with-tls-errors", lambda _v, uri, *_: self.tls_errors.append(uri) or True)
        self.view.connect("create", self.create)
        self.accept_popups = accept_popups
        self.show(self.view)

    def show(self, view):
        window = Gtk.Window()
        window.set_default_size(800, 600)
        window.add(view)
        window.show_all()
        self.windows.append(window)

    def create(self, view, action):
        self.popups.append(action.get_request().get_uri())
        if not self.accept_popups:
            return None
        popup = WebKit2.WebView(related_view=view)
        popup.connect("ready-to-show", lambda v: self.show(v))
        self.popup_view = popup
        return popup

    def load(self, url):
        self.view.load_uri(url)

    def title(self, view=None):
        return (view or self.view).get_title() or ""

    def close(self):
        for window in self.windows:
            window.destroy()


@unittest.skipIf(WebKit2 is None, "needs python3-gi and gir1.2-webkit2-4.1")
class PagesInWebKit(SandboxTest):
    def setUp(self):
        super().setUp()
        if not os.environ.get("DISPLAY"):
            self.fail("run me with run-in-sandbox.sh --xvfb --dbus")
        self.browser = None

    def tearDown(self):
        if self.browser:
            self.browser.close()

    def open(self, url, accept_popups=False):
        self.browser = Browser(accept_popups)
        self.browser.load(url)
        return self.browser

    def test_the_start_page_sees_the_marker_and_no_bridge(self):
        self.open(APP + "/?source=desktop")
        self.assertTrue(run_until(lambda: reports("brug") and reports("marker")), "the start page's scripts did not run")
        self.assertEqual(self.browser.title(), "Werkplek")
        self.assertEqual(reports("marker")[0]["markering"], {"version": "1.4.1", "platform": "linux"})
        self.assertEqual(reports("brug")[0]["bereikbaar"], False)

    def test_a_refused_popup_is_reported_in_the_title(self):
        self.open(APP + "/lab?do=open&auto=1&url=/bericht&features=width%3D400%2Cheight%3D300")
        self.assertTrue(run_until(lambda: self.browser.title() == "Lab — gedaan: geen venster"), self.browser.title())
        self.assertEqual(self.browser.popups, [APP + "/bericht"])

    def test_a_popup_greets_its_opener_and_gets_an_answer(self):
        browser = self.open(APP + "/lab?do=open&auto=1&url=/bericht", accept_popups=True)
        self.assertTrue(run_until(lambda: browser.title() == "Lab — gedaan: venster — bericht"), browser.title())
        self.assertTrue(run_until(
            lambda: browser.title(browser.popup_view) == "Bericht — opener aanwezig, antwoord ontvangen"),
            browser.title(browser.popup_view))

    def test_a_foreign_iframe_reports_its_probe(self):
        self.open(APP + "/iframe")
        self.assertTrue(run_until(lambda: self.browser.title() == "Iframe — brug afwezig"), self.browser.title())

    def test_the_automatic_sign_on_ends_back_in_the_application(self):
        self.open(f"https://login.crewdesk-idp.test/authorize?Client_ID=crewdesk&redirect_uri={APP}/ingelogd&auto=1")
        self.assertTrue(run_until(lambda: self.browser.title() == "Ingelogd"), self.browser.title())
        self.assertEqual(self.browser.view.get_uri(), APP + "/ingelogd")

    def test_certificate_checks_stay_on(self):
        self.open("https://127.0.0.1/api/health")     # not a name on the certificate
        self.assertTrue(run_until(lambda: self.browser.tls_errors), "WebKit accepted a wrong certificate")


if __name__ == "__main__":
    unittest.main()
