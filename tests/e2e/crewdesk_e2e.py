"""Shared helpers of the client's end-to-end tests: starting the real binary in
a harness session inside the sandbox, steering the workspace stand-in through
its state file, and reading its request log.

Every test file runs inside tools/sandbox/run-in-sandbox.sh (see
CMakeLists.txt), which exports STANDIN_STATE, STANDIN_LOG and STANDIN_CTL.
"""

import json
import os
import pathlib
import subprocess

BINARY = os.environ.get("CREWDESK_BINARY", "")
SOURCE_DIR = pathlib.Path(os.environ.get("CREWDESK_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
APP_HOST = os.environ.get("STANDIN_APP_HOST", "crewdesk.test")
APP_URL = "https://" + APP_HOST


def start_client(session, extra_env=None, args=(), name="crewdesk"):
    """Starts the client as a user would: no switches, the session's own
    XDG folders, bus and display."""
    if not BINARY:
        raise RuntimeError("CREWDESK_BINARY is not set")
    return session.launch([BINARY, *args], extra_env=extra_env, name=name)


def state_path():
    return pathlib.Path(os.environ["STANDIN_STATE"])


def read_state():
    path = state_path()
    return json.loads(path.read_text()) if path.exists() and path.read_text().strip() else {}


def write_state(state):
    """Replaces the stand-in's state; it re-reads the file on every request."""
    path = state_path()
    tmp = path.with_suffix(".tmp")
    tmp.write_text(json.dumps(state))
    tmp.replace(path)


def update_state(**changes):
    state = read_state()
    state.update(changes)
    write_state(state)
    return state


def requests():
    """The stand-in's request log, one dict per request."""
    path = pathlib.Path(os.environ["STANDIN_LOG"])
    if not path.exists():
        return []
    out = []
    for line in path.read_text().splitlines():
        line = line.strip()
        if line:
            try:
                out.append(json.loads(line))
            except ValueError:
                pass
    return out


def standin(action):
    """Starts or stops the stand-in from inside the sandbox ("server down")."""
    return subprocess.run([os.environ["STANDIN_CTL"], action], check=True, capture_output=True, text=True).stdout
