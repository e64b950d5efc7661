"""What each host name and path of the stand-in answers.

One server plays several hosts, told apart by the Host header: the web
application, a subdomain of it that is not the application, an identity
provider with a second step on another name, and an unrelated site.
"""

import html
import mimetypes
import re
from dataclasses import dataclass
from pathlib import Path
from urllib.parse import quote, unquote_to_bytes

from state import Answer, StateError, make_answer, read_file, section

IDP_HOST = "login.crewdesk-idp.test"
STEP2_HOST = "stap2.crewdesk-idp.test"
OTHER_HOST = "elders.example.test"
FEED_PLATFORMS = ("linux-x86_64", "windows-x86_64")
PAGES_ON_EVERY_HOST = {"/brug": "brug.html"}
APP_PAGES = {
    "/": "app/start.html",
    "/rooster": "app/rooster.html",
    "/bericht": "app/bericht.html",
    "/iframe": "app/iframe.html",
    "/ingelogd": "app/ingelogd.html",
    "/lab": "app/lab.html",
}
# The unrelated site: its home page, a page to embed, and the lab page, which
# plays a frame or pop-up of another site in tests.
OTHER_PAGES = {"/": "elders.html", "/embed": "embed.html", "/lab": "app/lab.html"}
STATIC_NAME = re.compile(r"^[a-z0-9-]+\.(css|js)$")
AUTHORITY = re.compile(r"^[a-z0-9.-]+(:[0-9]{1,5})?$")
PLACEHOLDER = re.compile(r"\{\{([a-z_]+)\}\}")


def host_names(app_host):
    """Every name the server answers for; the certificate and the hosts file carry them all."""
    return [app_host, "sub." + app_host, IDP_HOST, STEP2_HOST, OTHER_HOST]


@dataclass
class Request:
    host: str          # the host name from the Host header, lower case, without port
    authority: str     # the Host header as sent (name[:port]), lower case
    port: int          # the port the request came in on
    method: str
    path: str          # as sent, percent-escapes intact, without the query
    query: str         # as sent, without "?"

    def params(self):
        """Query parameters as raw bytes (first value wins), so tests can send any bytes."""
        found = {}
        for part in self.query.split("&"):
            name, _, value = part.partition("=")
            name = unquote_to_bytes(name.replace("+", " ")).decode("utf-8", "replace")
            found.setdefault(name, unquote_to_bytes(value.replace("+", " ")))
        return found

    def param(self, name, default=""):
        value = self.params().get(name)
        return default if value is None else value.decode("utf-8", "replace")


class Site:
    def __init__(self, root, app_host):
        self.root = Path(root)
        self.app_host = app_host

    def answer(self, request, state):
        route = self._route_override(request, state)
        if route is not None:
            return make_answer(route, Answer(status=404))
        if request.host == self.app_host and request.path == "/" and "start" in state:
            request = self._start_page(request, state["start"])

        path = request.path
        if path.startswith("/static/"):
            return self._static(path[len("/static/"):])
        if path == "/api/meld":
            # Pages report what they saw here; the request log is the record.
            return Answer(status=204).header("Cache-Control", "no-store")
        if path in PAGES_ON_EVERY_HOST:
            return self._page(PAGES_ON_EVERY_HOST[path], request)

        if request.host == self.app_host:
            return self._application(request, state)
        if request.host == "sub." + self.app_host and path == "/":
            return self._page("sub.html", request)
        if request.host == IDP_HOST and (path == "/authorize" or path.startswith("/SAML2/")):
            return self._sign_on_step(request, "idp.html", self._confirm_url(request))
        if request.host == STEP2_HOST and path == "/confirm":
            return self._sign_on_step(request, "stap2.html", self._return_url(request))
        if request.host == OTHER_HOST and path in OTHER_PAGES:
            return self._page(OTHER_PAGES[path], request)
        return self._not_found()

    def _route_override(self, request, state):
        """A "routes" entry of the state: "/path" on the application host, "host/path" elsewhere."""
        key = request.path if request.host == self.app_host else request.host + request.path
        return section(state, "routes").get(key)

    # --- the web application ------------------------------------------------

    def _application(self, request, state):
        path = request.path
        if path == "/api/health":
            healthy = Answer(body=b'{"ok":true}', headers=[("Content-Type", "application/json")])
            return make_answer(state.get("health"), healthy).header("Cache-Control", "no-store")
        feed = re.fullmatch(r"/updater/([a-z0-9_-]+)/latest\.json", path)
        if feed and feed.group(1) in FEED_PLATFORMS:
            entry = section(state, "feeds").get(feed.group(1), state.get("feed"))
            return make_answer(entry, Answer(status=204)).header("Cache-Control", "no-store")
        if path.startswith("/updater/files/"):
            return self._installer(unquote_to_bytes(path[len("/updater/files/"):]).decode("utf-8", "replace"), state)
        if path.startswith(("/download/", "/Download/")):
            return self._download(request)
        if path in APP_PAGES:
            return self._page(APP_PAGES[path], request)
        return self._not_found()

    def _start_page(self, request, target):
        """The state's "start" entry puts another page of the application at the start address."""
        if not isinstance(target, str) or not target.startswith("/"):
            raise StateError("'start' must be a path such as /lab?do=open")
        path, _, query = target.partition("?")
        return Request(request.host, request.authority, request.port, request.method, path, query)

    def _installer(self, name, state):
        entry = section(state, "files").get(name)
        if entry is None:
            return self._not_found()
        octets = Answer(headers=[("Content-Type", "application/octet-stream")])
        if isinstance(entry, str):
            octets.body = read_file(entry)
            return octets
        return make_answer(entry, octets)

    def _download(self, request):
        """A file handed out as an attachment; the query shapes it.

        as=NAME        the file name announced (any bytes, percent-encoded); default: the path's last part
        disposition=V  the Content-Disposition header verbatim (empty: no header at all)
        size=N         a body of N bytes instead of the built-in content
        cut=N|half     drop the connection after N bytes (or half) of the announced body
        type=T         the Content-Type
        """
        params = request.params()
        segment = request.path.split("/", 2)[2]
        name = params.get("as", unquote_to_bytes(segment))
        text_name = name.decode("utf-8", "replace")

        if "size" in params:
            size = _number(params["size"], "size")
            body = bytes(i % 251 for i in range(size))
        else:
            body = _sample_content(text_name)
        answer = Answer(body=body)
        answer.header("Content-Type", request.param("type") or _content_type(text_name))
        if "disposition" in params:
            disposition = params["disposition"].decode("utf-8", "replace")
            if disposition:
                answer.header("Content-Disposition", _without_line_breaks(disposition))
        else:
            answer.header("Content-Disposition", _attachment(name))
        if "cut" in params:
            cut = params["cut"].decode("ascii", "replace")
            answer.cut_after = "half" if cut == "half" else _number(params["cut"], "cut")
        return answer

    # --- the sign-on round trip ---------------------------------------------

    def _confirm_url(self, request):
        back = self._return_url(request)
        automatic = "&auto=1" if request.param("auto") == "1" else ""
        return f"https://{STEP2_HOST}/confirm?terug={quote(back, safe='')}{automatic}"

    def _return_url(self, request):
        """Where the sign-on goes back to: what the application asked for, else its /ingelogd page."""
        for name in ("terug", "redirect_uri", "RelayState"):
            wanted = request.param(name)
            if wanted.startswith("https://") and not any(c in wanted for c in "\r\n\0"):
                return wanted
        return f"https://{self.app_host}/ingelogd"

    def _sign_on_step(self, request, page, next_url):
        """A page with a link to the next step, or with auto=1 an immediate redirect."""
        if request.param("auto") == "1":
            return Answer(status=302, headers=[("Location", next_url)])
        return self._page(page, request, volgende=next_url)

    # --- pages and files ------------------------------------------------------

    def _page(self, name, request, **values):
        authority = request.authority if AUTHORITY.match(request.authority) else request.host
        values.update(
            origin="https://" + authority,
            app="https://" + (authority if request.host == self.app_host else self.app_host),
            app_host=self.app_host, sub="sub." + self.app_host,
            idp=IDP_HOST, stap2=STEP2_HOST, elders=OTHER_HOST)
        template = (self.root / name).read_text(encoding="utf-8")

        def fill(match):
            return html.escape(values[match.group(1)], quote=True)

        body = PLACEHOLDER.sub(fill, template).encode("utf-8")
        return Answer(body=body, headers=[("Content-Type", "text/html; charset=utf-8"),
                                          ("Cache-Control", "no-store")])

    def _static(self, name):
        if not STATIC_NAME.match(name):
            return self._not_found()
        path = self.root / "static" / name
        if not path.is_file():
            return self._not_found()
        kind = "text/css" if name.endswith(".css") else "text/javascript"
        return Answer(body=path.read_bytes(), headers=[("Content-Type", kind + "; charset=utf-8"),
                                                       ("Cache-Control", "no-store")])

    def _not_found(self):
        return Answer(status=404, body=b"Niet gevonden\n",
                      headers=[("Content-Type", "text/plain; charset=utf-8")])


def _attachment(name):
    """attachment; filename="<ASCII stand-in>"; filename*=UTF-8''<the exact bytes>"""
    if not name:
        return "attachment"
    fallback = "".join(chr(b) if 0x20 <= b < 0x7F and b not in b'"\\' else "_" for b in name)
    return f"attachment; filename=\"{fallback}\"; filename*=UTF-8''{quote(name, safe='')}"


def _without_line_breaks(value):
    return "".join(" " if c in "\r\n\0" else c for c in value)


def _number(raw, what):
    text = raw.decode("ascii", "replace")
    if not text.isdigit() or len(text) > 10:
        raise StateError(f"download parameter {what}= must be a whole number")
    return int(text)


def _content_type(name):
    if name.endswith(".sh"):
        return "application/x-sh"
    return mimetypes.guess_type(name, strict=False)[0] or "application/octet-stream"


def _sample_content(name):
    if name.endswith(".pdf"):
        return _tiny_pdf("Rapport")
    if name.endswith(".sh"):
        return (b"#!/bin/sh\n"
                b"# Handed out by the Crewdesk stand-in. A desktop client must save this, never run it.\n"
                b"echo 'this script was started'\n")
    if name.endswith((".csv", ".txt")):
        return "naam;dienst\nAnouk;vroeg\nSelin;laat\n".encode()
    return b"Crewdesk stand-in download\n"


def _tiny_pdf(text):
    """A one-page PDF that a viewer really opens."""
    stream = b"BT /F1 32 Tf 72 740 Td (%s) Tj ET" % text.encode("ascii")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, content in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, content)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out

