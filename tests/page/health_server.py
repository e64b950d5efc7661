"""A loopback stand-in for the web application's health address.

It listens on 127.0.0.1 with a port the system picks, records every request,
and answers in the way a test sets with `mode`:

  "ok"     200 with a short body
  "error"  500 (the server is there, but unwell)
  "drop"   resets the connection without an answer (a network failure)
  "hang"   never answers, until the server is closed
"""

import http.server
import socket
import struct
import threading

MODES = ("ok", "error", "drop", "hang")


class HealthServer:
    def __init__(self, mode="ok"):
        self.mode = mode
        self._requests = []
        self._lock = threading.Lock()
        self._changed = threading.Condition(self._lock)
        self._release = threading.Event()
        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), self._handler_class())
        self._httpd.daemon_threads = True
        self._thread = threading.Thread(target=self._httpd.serve_forever, name="health-server", daemon=True)
        self._thread.start()

    @property
    def mode(self):
        return self._mode

    @mode.setter
    def mode(self, value):
        if value not in MODES:
            raise ValueError(f"unknown mode {value!r}")
        self._mode = value

    @property
    def origin(self):
        return f"http://127.0.0.1:{self._httpd.server_address[1]}"

    def requests(self):
        """The requests so far, oldest first: dicts with path and headers."""
        with self._lock:
            return list(self._requests)

    def wait_for_requests(self, count, timeout):
        """Waits until at least `count` requests have arrived; returns them."""
        with self._changed:
            if not self._changed.wait_for(lambda: len(self._requests) >= count, timeout):
                raise AssertionError(f"expected {count} health requests within {timeout} s, "
                                     f"got {len(self._requests)}")
            return list(self._requests)

    def close(self):
        self._release.set()
        self._httpd.shutdown()
        self._httpd.server_close()
        self._thread.join(timeout=10)

    def _record(self, handler):
        with self._changed:
            self._requests.append({"path": handler.path, "headers": dict(handler.headers.items())})
            self._changed.notify_all()

    def _handler_class(self):
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.0"

            def do_GET(self):
                mode = server.mode
                server._record(self)
                if mode == "drop":
                    # Linger 0: closing sends a reset, not an orderly end.
                    self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    self.connection.close()
                    self.close_connection = True
                    return
                if mode == "hang":
                    server._release.wait()
                    self.close_connection = True
                    return
                status = 200 if mode == "ok" else 500
                body = b"ok" if mode == "ok" else b"unwell"
                self.send_response(status)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def finish(self):
                try:
                    super().finish()
                except OSError:
                    pass

            def log_message(self, *args):
                pass

        return Handler
