"""Helpers for tests that run inside tools/sandbox/run-in-sandbox.sh: the
stand-in's state file, its request log, and curl with the system's normal
certificate checks (no --insecure, no --cacert: the sandbox's CA bundle is the
system store)."""

import json
import os
import subprocess
import tempfile
import unittest

APP = "https://" + os.environ.get("STANDIN_APP_HOST", "crewdesk.test")


def in_sandbox():
    return os.environ.get("CREWDESK_SANDBOX") == "1"


def write_state(state):
    """Replace the state file atomically, so no request sees half of it."""
    path = os.environ["STANDIN_STATE"]
    fd, temporary = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".state.")
    with os.fdopen(fd, "w") as out:
        json.dump(state, out)
    os.replace(temporary, path)


def log_entries():
    try:
        with open(os.environ["STANDIN_LOG"], encoding="utf-8") as log:
            return [json.loads(line) for line in log]
    except FileNotFoundError:
        return []


def clear_log():
    open(os.environ["STANDIN_LOG"], "w").close()


def curl(url, *options, max_time=10):
    """curl's exit status, HTTP status, headers (lower-case names) and body bytes."""
    headers_file = tempfile.NamedTemporaryFile(delete=False)
    headers_file.close()
    try:
        run = subprocess.run(["curl", "-sS", "--max-time", str(max_time), "-D", headers_file.name,
                              "-w", "\n%{http_code}", *options, url],
                             capture_output=True, timeout=max_time + 10)
        body, _, code = run.stdout.rpartition(b"\n")
        with open(headers_file.name, "rb") as raw:
            headers = {}
            for line in raw.read().decode("latin-1").splitlines()[1:]:
                name, sep, value = line.partition(":")
                if sep:
                    headers[name.strip().lower()] = value.strip()
        return Result(run.returncode, int(code or 0), headers, body, run.stderr.decode(errors="replace"))
    finally:
        os.unlink(headers_file.name)


class Result:
    def __init__(self, exit_code, status, headers, body, stderr):
        self.exit_code, self.status, self.headers, self.body, self.stderr = exit_code, status, headers, body, stderr

    def __repr__(self):
        return f"curl exit {self.exit_code}, HTTP {self.status}, {len(self.body)} bytes, {self.stderr.strip()!r}"


class SandboxTest(unittest.TestCase):
    """Starts every test from the default state and an empty request log."""

    def setUp(self):
        if not in_sandbox():
            self.fail("run me through tools/sandbox/run-in-sandbox.sh")
        write_state({})
        clear_log()
