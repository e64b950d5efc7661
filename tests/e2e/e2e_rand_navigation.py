#!/usr/bin/python3
"""Where the main window goes: pages of the application host and sign-on
steps stay inside, everything else is handed to the desktop's default
handler, and the window stays where it was.

The client runs once for the whole file, inside the sandbox with the
stand-in; the lab page gives each step one action, and a recording default
handler shows exactly what the client asked the desktop to open.
"""

import os
import sys
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

from e2e_rand_helpers import Crewdesk, lab_query, reports, wait_report, window_title  # noqa: E402
from harness import wait_until  # noqa: E402

APP = "https://crewdesk.test"
ELDERS = "elders.example.test"
IDP = "login.crewdesk-idp.test"
STEP2 = "stap2.crewdesk-idp.test"
SSO_QUERY_MARKERS = ("client_id=", "samlrequest=", "redirect_uri=", "response_type=", "sso=", "saml=")


CLIENT = None


def setUpModule():
    # One client for the whole file: starting it costs seconds.
    global CLIENT
    CLIENT = Crewdesk()
    CLIENT.__enter__()
    unittest.addModuleCleanup(CLIENT.__exit__, None, None, None)


class NavigationPolicy(unittest.TestCase):
    def setUp(self):
        self.c = CLIENT
        self.c.program.assert_running()

    def tearDown(self):
        self.c.program.assert_running()

    # --- helpers -------------------------------------------------------------

    def assert_handed_over_once(self, mark, url):
        """`url` and nothing else went to the desktop after `mark`."""
        self.c.wait_handed_over(mark, lambda a: a == url)
        self.assertEqual(self.c.handed_over_since(mark), [url])

    def assert_no_page_of(self, mark, host):
        """No page of `host` ran in any window since `mark` (its pages report
        themselves to the stand-in as soon as their script runs)."""
        ran = self.c.requests_since(mark, host=host, path="/api/meld")
        self.assertEqual(ran, [], f"a page of {host} ran")

    def follow_focused_link(self, mark, host):
        """Presses Enter on the sign-on page of `host`, whose link has the
        focus once its scripts ran (they report first, then focus the link)."""
        wait_until(lambda: self.c.requests_since(mark, host=host, path="/api/meld"), 30,
                   what=f"the page of {host} to run its scripts")
        self.c.main.press("Return")

    def sign_on_return(self, title):
        """A lab page on the application host to come back to from a sign-on,
        whose link leads to an unrelated site."""
        return f"{APP}/lab?" + lab_query("link", f"https://{ELDERS}/?na={urllib.parse.quote(title)}", title)

    def leave_for_unrelated_site_again(self, title, mark):
        """Back on the host after a sign-on: a foreign link goes outside again."""
        self.c.now_at("/lab")
        self.c.click()
        self.c.assert_still_on(title, "link")
        self.assert_handed_over_once(mark, f"https://{ELDERS}/?na={urllib.parse.quote(title)}")
        self.assertEqual(self.c.requests_since(mark, host=ELDERS), [])

    # --- the tests -------------------------------------------------------------

    def test_a_link_inside_the_host_stays_in_the_window(self):
        mark = self.c.mark()
        self.c.act("link", "/rooster?van=lab")
        self.c.wait_title(window_title("Rooster"))
        self.c.now_at("/rooster")
        self.assertEqual(len(self.c.requests_since(mark, host="crewdesk.test", path="/rooster")), 1)
        self.assertEqual(self.c.handed_over_since(mark), [])

    def test_a_link_to_another_host_goes_to_the_default_handler_and_the_window_stays(self):
        mark = self.c.mark()
        title = self.c.act("link", f"https://{ELDERS}/?van=link")
        self.assert_handed_over_once(mark, f"https://{ELDERS}/?van=link")
        self.c.assert_still_on(title, "link")
        # A later step proves the window went on with the lab, not elsewhere.
        self.c.load_lab("link", "/rooster")
        self.assertEqual(self.c.requests_since(mark, host=ELDERS), [], "the foreign page was requested")
        self.assertEqual(self.c.handed_over_since(mark), [f"https://{ELDERS}/?van=link"])

    def test_a_script_navigation_or_redirect_to_another_host_is_handed_over_not_shown(self):
        # Not a link: judged when the answer arrives, before anything is shown.
        mark = self.c.mark()
        title = self.c.act("go", f"https://{ELDERS}/?van=script")
        self.assert_handed_over_once(mark, f"https://{ELDERS}/?van=script")
        self.c.assert_still_on(title, "navigatie")

        # A page of the host that redirects to another host.
        title = self.c.load_lab("link", "/weg")
        self.c.set_routes(**{"/weg": {"status": 302, "headers": {"Location": f"https://{ELDERS}/?van=omleiding"}}})
        second = self.c.mark()
        self.c.click()
        self.assert_handed_over_once(second, f"https://{ELDERS}/?van=omleiding")
        self.c.assert_still_on(title, "link")
        self.c.set_routes()
        self.c.load_lab("link", "/rooster")
        self.assert_no_page_of(mark, ELDERS)

    def test_mailto_goes_to_the_mail_handler_and_the_window_stays(self):
        mark = self.c.mark()
        title = self.c.act("link", "mailto:planning@example.test?subject=Rooster")
        self.assert_handed_over_once(mark, "mailto:planning@example.test?subject=Rooster")
        self.c.assert_still_on(title, "link")

    def test_mail_and_phone_addresses_a_script_goes_to_reach_their_handlers(self):
        for address in ("mailto:planning@example.test?subject=Script", "tel:+31201234567"):
            with self.subTest(address=address):
                mark = self.c.mark()
                title = self.c.act("go", address)
                self.assert_handed_over_once(mark, address)
                self.c.assert_still_on(title, "navigatie")

    def test_a_script_navigation_is_judged_at_every_redirect(self):
        # The host sends the window to the identity provider, whose sign-on
        # step (client_id=) redirects at once to its login page, which has no
        # marker of its own.
        self.c.set_routes(**{
            "/sso": {"status": 302, "headers": {"Location": f"https://{IDP}/authorize?client_id=crewdesk"}},
            f"{IDP}/authorize": {"status": 302, "headers": {"Location": f"https://{IDP}/login"}},
            f"{IDP}/login": page("Inloggen bij de identiteitsdienst", "<p>Wachtwoord</p>"),
        })
        mark = self.c.mark()
        self.c.act("go", "/sso")
        self.c.wait_title(window_title("Inloggen bij de identiteitsdienst"))
        self.assertEqual(self.c.handed_over_since(mark), [])
        self.assertEqual(len(self.c.requests_since(mark, host=IDP, path="/login")), 1)
        self.c.set_routes()
        self.c.load_lab("link", "/rooster", away=(f"{IDP}/login",))
        self.assertEqual(self.c.handed_over_since(mark), [])

    def test_a_sign_on_with_client_id_goes_through_a_third_host_and_back(self):
        back = self.sign_on_return("Terug uit inloggen")
        start = f"https://{IDP}/authorize?Client_ID=crewdesk&redirect_uri={urllib.parse.quote(back, safe='')}"
        mark = self.c.mark()
        self.c.act("link", start)
        self.c.wait_title(window_title("Crewdesk ID — inloggen"))

        # The identity provider's second step carries no sign-on marker at all.
        self.follow_focused_link(mark, IDP)
        self.c.wait_title(window_title("Crewdesk ID — bevestigen"))
        step2, = self.c.requests_since(mark, host=STEP2, path="/confirm")
        self.assertFalse([m for m in SSO_QUERY_MARKERS if m in step2["query"].lower()], step2["query"])

        self.follow_focused_link(mark, STEP2)
        self.c.wait_title(window_title("Terug uit inloggen"))
        self.assertEqual(self.c.handed_over_since(mark), [])
        # Back on the host, after pages of two other sites: the marker is there again.
        back_page = wait_report("marker", lambda r: "title=Terug%20uit%20inloggen" in r["pagina"], since=mark[0])
        self.assertEqual(set(back_page["markering"] or {}), {"version", "platform"})
        self.leave_for_unrelated_site_again("Terug uit inloggen", mark)

    def test_a_sign_on_path_with_saml2_goes_through_and_back(self):
        back = self.sign_on_return("Terug uit SAML")
        start = f"https://{IDP}/SAML2/SSO/Redirect?RelayState={urllib.parse.quote(back, safe='')}"
        self.assertFalse([m for m in SSO_QUERY_MARKERS if m in urllib.parse.urlsplit(start).query.lower()])
        mark = self.c.mark()
        self.c.act("link", start)
        self.c.wait_title(window_title("Crewdesk ID — inloggen"))
        self.follow_focused_link(mark, IDP)
        self.c.wait_title(window_title("Crewdesk ID — bevestigen"))
        self.follow_focused_link(mark, STEP2)
        self.c.wait_title(window_title("Terug uit SAML"))
        self.assertEqual(self.c.handed_over_since(mark), [])
        self.leave_for_unrelated_site_again("Terug uit SAML", mark)

    def test_a_sign_on_by_redirects_alone_comes_back(self):
        back = self.sign_on_return("Terug na omleidingen")
        start = f"https://{IDP}/authorize?client_id=crewdesk&redirect_uri={urllib.parse.quote(back, safe='')}&auto=1"
        mark = self.c.mark()
        self.c.act("link", start)
        self.c.wait_title(window_title("Terug na omleidingen"))
        self.assertEqual(len(self.c.requests_since(mark, host=STEP2, path="/confirm")), 1)
        self.assertEqual(self.c.handed_over_since(mark), [])
        self.leave_for_unrelated_site_again("Terug na omleidingen", mark)

    def test_the_host_on_another_port_counts_as_the_host(self):
        mark = self.c.mark()
        self.c.act("link", f"{APP}:8443/lab?" + lab_query("link", "/rooster", "Op poort 8443"))
        self.c.wait_title(window_title("Op poort 8443"))
        self.c.now_at("/lab")
        on_8443 = [e for e in self.c.requests_since(mark, host="crewdesk.test", path="/lab") if e["port"] == 8443]
        self.assertEqual(len(on_8443), 1)
        self.assertEqual(self.c.handed_over_since(mark), [])
        # And by script, judged at the answer.
        self.c.act("go", f"{APP}:8443/lab?" + lab_query("link", "/rooster", "Weer op 8443"))
        self.c.wait_title(window_title("Weer op 8443"))
        self.c.now_at("/lab")
        self.assertEqual(self.c.handed_over_since(mark), [])

    def test_a_subdomain_of_the_host_does_not_count_as_the_host(self):
        mark = self.c.mark()
        title = self.c.act("link", "https://sub.crewdesk.test/")
        self.assert_handed_over_once(mark, "https://sub.crewdesk.test/")
        self.c.assert_still_on(title, "link")
        title = self.c.act("go", "https://sub.crewdesk.test/?van=script")
        self.c.wait_handed_over(mark, lambda a: a == "https://sub.crewdesk.test/?van=script")
        self.c.assert_still_on(title, "navigatie")
        self.c.load_lab("link", "/rooster")
        self.assert_no_page_of(mark, "sub.crewdesk.test")

    def test_an_iframe_of_another_host_never_opens_the_browser(self):
        mark = self.c.mark()
        self.c.act("link", "/iframe")
        # The embedded page of the other host loads and reports to its parent.
        self.c.wait_title(window_title("Iframe — brug afwezig"))
        self.c.now_at("/iframe")
        self.assertEqual(len(self.c.requests_since(mark, host=ELDERS, path="/embed")), 1)
        self.c.load_lab("link", "/rooster")
        self.assertEqual(self.c.handed_over_since(mark), [])


class LinksInsideAnIframe(unittest.TestCase):
    """Links followed inside an iframe of a host page navigate the iframe, not
    the window: the window's rules are not theirs."""

    # The iframe of /iframe spans the page's width, about 120 to 360 pixels
    # below the top of the page; the lab page inside covers it all.
    FRAME_Y = 250

    def setUp(self):
        self.c = CLIENT
        self.c.program.assert_running()

    def tearDown(self):
        self.c.program.assert_running()

    def frame_page(self, inner_lab_query, title):
        """Shows /iframe with a lab page of the host inside; waits until it is there."""
        inner = f"{APP}/lab?{inner_lab_query}"
        mark = self.c.mark()
        self.c.act("link", "/iframe?src=" + urllib.parse.quote(inner, safe=""))
        self.c.wait_title(window_title("Iframe"))
        self.c.now_at("/iframe")
        wait_report("marker", lambda r: f"title={title}" in r["pagina"], since=mark[0])
        return mark

    def wait_ran(self, mark, page):
        """Waits until the iframe's page of the other host ran its scripts."""
        wait_report("marker", lambda r: r["pagina"] == page, since=mark[0])

    def click_in_frame(self):
        g = self.c.main.geometry()
        self.c.click_at(g.width // 2, self.FRAME_Y)

    def other_host_in_frame(self, path):
        """Shows /iframe with the other host's page `path` inside; returns the mark before."""
        mark = self.c.mark()
        self.c.act("link", "/iframe?src=" + urllib.parse.quote(f"https://{ELDERS}{path}", safe=""))
        self.c.wait_title(window_title("Iframe"))
        self.c.now_at("/iframe")
        return mark

    def assert_handed_over_not_shown(self, mark, page):
        """The page `page` of the other host, which a link of the frame leads
        the whole window to, went to the desktop and was not shown."""
        def outcome():
            self.c.program.assert_running()
            if f"https://{ELDERS}{page}" in self.c.handed_over_since(mark):
                return "handed over"
            shown = [r for r in reports("marker", since=mark[0]) if r["pagina"] == page]
            return "shown in the window" if shown else None
        result = wait_until(outcome, 30, what="the link to leave the window for the other host")
        self.assertEqual(result, "handed over", f"a page of {ELDERS} was shown in the window")

    def test_a_link_inside_an_iframe_to_another_host_stays_in_the_iframe(self):
        inner = lab_query("link", f"https://{ELDERS}/embed?in=kader", "Kader1", target="_self")
        mark = self.frame_page(inner, "Kader1")
        self.click_in_frame()
        # The frame's page is asked for before the window moves on: leaving
        # earlier would cancel the frame's navigation with the page. (The lab
        # page's own report of the click may be cut off by that navigation.)
        wait_until(lambda: self.c.requests_since(mark, host=ELDERS, path="/embed"), 30,
                   what="the iframe's request to the other host")
        self.c.load_lab("link", "/rooster")  # the window goes on with the lab
        self.assertEqual(self.c.handed_over_since(mark), [], "a link inside the iframe went to the desktop")
        self.assertEqual(len(self.c.requests_since(mark, host=ELDERS, path="/embed")), 1)

    def test_a_frame_s_scripted_form_with_a_sign_on_marker_does_not_open_the_window_to_other_hosts(self):
        # A page of another host inside the host's page sends a form with a
        # sign-on marker by script, inside its frame; then a link of the frame
        # leads the whole window to the other host's site.
        self.c.set_routes(**{f"{ELDERS}/kaderform": scripted_form(f"https://{ELDERS}/kader2", {"client_id": "x"}),
                             f"{ELDERS}/kader2": covering_link(f"https://{ELDERS}/?van=formulier", "_top")})
        mark = self.other_host_in_frame("/kaderform")
        self.wait_ran(mark, "/kader2?client_id=x")
        self.click_in_frame()
        self.assert_handed_over_not_shown(mark, "/?van=formulier")
        self.assertEqual(self.c.handed_over_since(mark), [f"https://{ELDERS}/?van=formulier"],
                         "the frame's form itself went to the desktop")
        self.c.set_routes()
        self.c.wait_title(window_title("Iframe"))

    def test_a_sign_on_address_inside_an_iframe_does_not_open_the_window_to_other_hosts(self):
        # A page of another host, embedded in a page of the host, follows a
        # link with a sign-on marker inside its iframe, and then a link that
        # leads the whole window to its own site.
        self.c.set_routes(**{f"{ELDERS}/kader": covering_link(f"https://{ELDERS}/kader2?redirect_uri=x", "_self"),
                             f"{ELDERS}/kader2": covering_link(f"https://{ELDERS}/?van=kader", "_top")})
        mark = self.other_host_in_frame("/kader")
        self.wait_ran(mark, "/kader")
        self.click_in_frame()
        self.wait_ran(mark, "/kader2?redirect_uri=x")
        self.click_in_frame()
        self.assert_handed_over_not_shown(mark, "/?van=kader")
        self.c.set_routes()
        self.c.wait_title(window_title("Iframe"))
        self.assertEqual(self.c.requests_since(mark, host=ELDERS, path="/"), [])


def scripted_form(action, fields):
    """A stand-in answer: a page that sends its form by script as it loads (a
    form.submit() fires no submit event)."""
    inputs = "".join(f'<input type="hidden" name="{k}" value="{v}">' for k, v in fields.items())
    return {"content_type": "text/html; charset=utf-8", "headers": {"Cache-Control": "no-store"},
            "body": f'<!doctype html><title>Kader</title><form action="{action}" method="get">{inputs}</form>'
                    '<script src="/static/app.js"></script>'
                    "<script>addEventListener('load', () => setTimeout(() => document.forms[0].submit(), 300));"
                    "</script>"}


def page(title, body):
    """A stand-in answer: a page with this title and body that reports itself."""
    return {"content_type": "text/html; charset=utf-8", "headers": {"Cache-Control": "no-store"},
            "body": f'<!doctype html><title>{title}</title>{body}<script src="/static/app.js"></script>'}


def covering_link(href, target):
    """A stand-in answer: a page whose one link covers it all (a page of the other host)."""
    return {"content_type": "text/html; charset=utf-8", "headers": {"Cache-Control": "no-store"},
            "body": f'<!doctype html><title>Kader</title><a href="{href}" target="{target}" '
                    'style="position:fixed;inset:0;display:block">verder</a>'
                    '<script src="/static/app.js"></script>'}


if __name__ == "__main__":
    unittest.main(verbosity=2)
