#!/usr/bin/python3
"""The local workspace stand-in: one small HTTPS server that plays the web
application host (pages, health address, update feed, installers, downloads),
an identity provider with a second step, a subdomain and an unrelated site.

It is meant to run inside the test sandbox (tools/sandbox/run-in-sandbox.sh),
where the names resolve to 127.0.0.1 and the certificate's test CA is trusted.
It prints nothing unless something is wrong; every request is appended to the
request log as one JSON line.

    standin.py --cert C --key K [--state FILE] [--log FILE] [--port 443 --port 8443]
    standin.py --host-names      (the names the certificate and the hosts file must carry)
"""

import argparse
import json
import select
import signal
import socket
import ssl
import sys
import threading
import time
import traceback
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

from routes import Request, Site, host_names
from state import Answer, StateError, read_state

HANDSHAKE_TIMEOUT_S = 10
IDLE_TIMEOUT_S = 60
LOGGED_HEADERS = ("user-agent", "accept", "accept-language", "accept-encoding", "referer", "origin",
                  "range", "cookie", "authorization", "sec-fetch-mode", "sec-fetch-dest")


class RequestLog:
    """Appends one JSON line per request, opened per line so a test may truncate the file."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def write(self, entry):
        if not self.path:
            return
        line = json.dumps(entry) + "\n"
        with self.lock, open(self.path, "a", encoding="utf-8") as log:
            log.write(line)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "crewdesk-standin"
    sys_version = ""

    def version_string(self):
        return self.server_version
    timeout = IDLE_TIMEOUT_S

    def do_GET(self):
        self.serve()

    def do_HEAD(self):
        self.serve()

    def do_POST(self):
        length = self.headers.get("Content-Length", "0")
        if length.isdigit() and int(length) <= 1 << 20:
            self.rfile.read(int(length))
            self.serve()
        else:
            self.close_connection = True
            self.deliver(Answer(status=413))

    def serve(self):
        request = self.parsed_request()
        self.server.log.write(self.log_entry(request))
        try:
            answer = self.server.site.answer(request, read_state(self.server.state_path))
        except StateError as error:
            self.server.log.write({"t": time.time(), "state_error": str(error)})
            print(f"stand-in: state: {error}", file=sys.stderr)
            answer = Answer(status=500, body=f"stand-in state: {error}\n".encode(),
                            headers=[("Content-Type", "text/plain; charset=utf-8")])
        self.deliver(answer)

    def parsed_request(self):
        authority = self.headers.get("Host", "").strip().lower()
        host = authority.rsplit(":", 1)[0] if authority.rsplit(":", 1)[-1].isdigit() else authority
        path, _, query = self.path.partition("?")
        return Request(host=host, authority=authority, port=self.server.server_address[1],
                       method=self.command, path=path, query=query.partition("#")[0])

    def log_entry(self, request):
        entry = {"t": round(time.time(), 3), "port": request.port, "host": request.host,
                 "method": request.method, "path": request.path, "query": request.query,
                 "headers": {name: self.headers[name] for name in LOGGED_HEADERS if name in self.headers}}
        if request.path == "/api/meld":
            entry["meld"] = {"soort": request.param("soort"), "data": _json_or_text(request.param("data"))}
        return entry

    # --- delivery -----------------------------------------------------------

    def deliver(self, answer):
        """Send an answer the way it asks: at once, late, never, slowly, or cut off."""
        special = (answer.silent or answer.delay_s or answer.cut_after is not None
                   or answer.stall_after is not None)
        if special:
            self.close_connection = True
        if answer.silent:
            self.hold(None)
            return
        if answer.delay_s and not self.hold(answer.delay_s):
            return

        has_body = answer.status >= 200 and answer.status not in (204, 304)
        self.send_response(answer.status)
        for name, value in answer.headers:
            self.send_header(name, value)
        if has_body:
            self.send_header("Content-Length", str(len(answer.body)))
        if self.close_connection:
            self.send_header("Connection", "close")
        self.end_headers()
        if self.command == "HEAD" or not has_body:
            return

        body = answer.body
        end = len(body)
        for limit in (answer.cut_after, answer.stall_after):
            if limit is not None:
                end = min(end, len(body) // 2 if limit == "half" else limit)
        step = answer.chunk_bytes or 1 << 16
        sent = 0
        while sent < end:
            piece = body[sent:min(sent + step, end)]
            self.wfile.write(piece)
            sent += len(piece)
            if answer.chunk_delay_s and sent < end and not self.hold(answer.chunk_delay_s):
                return
        if answer.cut_after is not None:
            self.cut()
        elif answer.stall_after is not None:
            self.hold(None)

    def hold(self, seconds):
        """Wait without answering: until `seconds` pass (True), or the client goes away or the
        server stops (False). None waits for one of the latter only."""
        deadline = None if seconds is None else time.monotonic() + seconds
        while not self.server.stopping.is_set():
            wait = 0.25 if deadline is None else min(0.25, deadline - time.monotonic())
            if wait <= 0:
                return True
            readable, _, _ = select.select([self.connection], [], [], wait)
            if readable and self.client_gone():
                return False
        return False

    def client_gone(self):
        try:
            self.connection.settimeout(0)
            return self.connection.recv(1) == b""
        except (ssl.SSLWantReadError, BlockingIOError):
            return False
        except OSError:
            return True
        finally:
            self.connection.settimeout(self.timeout)

    def cut(self):
        """Drop the connection mid-body: no TLS close_notify, then the TCP connection."""
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    # --- quiet, and robust against clients that go away ----------------------

    def handle(self):
        try:
            super().handle()
        except OSError:
            self.close_connection = True

    def finish(self):
        try:
            super().finish()
        except OSError:
            pass

    def log_message(self, format, *args):
        pass


class TlsServer(ThreadingHTTPServer):
    daemon_threads = True
    block_on_close = False
    request_queue_size = 64

    def __init__(self, address, context, site, log, state_path, stopping):
        self.context = context
        self.site = site
        self.log = log
        self.state_path = state_path
        self.stopping = stopping
        super().__init__(address, Handler)

    def finish_request(self, request, client_address):
        # The TLS handshake runs here, in the connection's own thread, so a
        # slow or broken client never holds up the accepting thread.
        request.settimeout(HANDSHAKE_TIMEOUT_S)
        try:
            connection = self.context.wrap_socket(request, server_side=True)
        except OSError as error:
            # A client that refuses the certificate ends the handshake with an
            # alert: the log says so, and a test sees that it refused.
            self.log.write({"t": round(time.time(), 3), "port": self.server_address[1],
                            "tls_refused": getattr(error, "reason", None) or str(error)})
            return
        try:
            self.RequestHandlerClass(connection, client_address, self)
        finally:
            connection.close()

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], OSError):
            traceback.print_exc()


def _json_or_text(text):
    try:
        return json.loads(text)
    except ValueError:
        return text


def tls_context(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(cert, key)
    context.set_alpn_protocols(["http/1.1"])
    return context


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cert", help="server certificate (PEM) carrying every host name")
    parser.add_argument("--key", help="its private key (PEM)")
    parser.add_argument("--state", help="state file (JSON), read again on every request")
    parser.add_argument("--log", help="request log: one JSON line appended per request")
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, action="append", help="port to listen on (repeatable; default 443 and 8443)")
    parser.add_argument("--app-host", default="crewdesk.test", help="host name of the web application")
    parser.add_argument("--ready-fd", type=int, help="write 'ready' to this descriptor once listening, then close it")
    parser.add_argument("--host-names", action="store_true", help="print the host names served, one per line, and exit")
    args = parser.parse_args()
    if args.host_names:
        print("\n".join(host_names(args.app_host)))
        return 0
    if not args.cert or not args.key:
        parser.error("--cert and --key are required")

    stopping = threading.Event()
    site = Site(Path(__file__).resolve().parent / "site", args.app_host)
    log = RequestLog(args.log)
    try:
        context = tls_context(args.cert, args.key)
        servers = [TlsServer((args.bind, port), context, site, log, args.state, stopping)
                   for port in args.port or [443, 8443]]
    except (OSError, ssl.SSLError) as error:
        print(f"stand-in: cannot start: {error}", file=sys.stderr)
        return 1

    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    for signum in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signum, lambda *_: stopping.set())
    if args.ready_fd is not None:
        with open(args.ready_fd, "w", closefd=True) as ready:
            ready.write("ready " + " ".join(str(s.server_address[1]) for s in servers) + "\n")

    stopping.wait()
    for server in servers:
        server.shutdown()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
