"""The state file a test writes to steer the stand-in, and the answers it describes.

The file is read again for every request, so a test changes what the server
does by rewriting it (write a temporary file and rename it over the old one,
so that no request sees half a file). A missing or empty file means "all
defaults". See tools/README.md for the keys.
"""

import json
from dataclasses import dataclass, field
from pathlib import Path

STATE_KEYS = {"start", "health", "feed", "feeds", "files", "routes"}
ANSWER_KEYS = {"status", "json", "body", "file", "content_type", "headers", "delay_s",
             "silent", "cut_after", "stall_after", "chunk_bytes", "chunk_delay_s"}
BODY_KEYS = ("json", "body", "file")


class StateError(Exception):
    """The state file cannot be used; the request gets a 500 and the log says why."""


@dataclass
class Answer:
    """What one request gets back, and how it is delivered."""
    status: int = 200
    body: bytes = b""
    headers: list = field(default_factory=list)   # (name, value) pairs
    silent: bool = False          # accept the request and never answer
    delay_s: float = 0.0          # wait before the status line
    cut_after: object = None      # byte count or "half": drop the connection there
    stall_after: object = None    # byte count or "half": stop sending, keep the connection
    chunk_bytes: int = 0          # send the body in pieces of this size ...
    chunk_delay_s: float = 0.0    # ... with this pause between them

    def header(self, name, value):
        self.headers = [(n, v) for n, v in self.headers if n.lower() != name.lower()]
        self.headers.append((name, value))
        return self


def read_state(path):
    """The current state as a dict; {} when there is no state file (yet)."""
    if path is None:
        return {}
    try:
        raw = Path(path).read_bytes()
    except FileNotFoundError:
        return {}
    except OSError as error:
        raise StateError(f"cannot read {path}: {error.strerror}") from None
    if not raw.strip():
        return {}
    try:
        state = json.loads(raw)
    except ValueError as error:
        raise StateError(f"{path} is not JSON: {error}") from None
    if not isinstance(state, dict):
        raise StateError(f"{path} must hold a JSON object")
    unknown = sorted(set(state) - STATE_KEYS)
    if unknown:
        raise StateError(f"unknown state key(s): {', '.join(unknown)}")
    return state


def section(state, key):
    """A state entry that maps names to answer specs."""
    value = state.get(key, {})
    if not isinstance(value, dict):
        raise StateError(f"'{key}' must be an object")
    return value


def make_answer(entry, default):
    """Turn an answer entry of the state file into an Answer.

    An entry is one of: absent (the default answer), "ok" (the same), "silent",
    a status number (or its digits as text) with an empty body, or an object
    whose keys change the default answer. An object that gives a status or a
    body replaces both (a body without a status is a 200, a status without a
    body has an empty one); an object with neither, such as {"delay_s": 2},
    keeps the default's status and body.
    """
    if entry is None or entry == "ok":
        return default
    if entry == "silent":
        return _replace(default, silent=True)
    if isinstance(entry, str) and entry.isdigit():
        entry = int(entry)
    if isinstance(entry, int) and not isinstance(entry, bool):
        return Answer(status=_status(entry))
    if not isinstance(entry, dict):
        raise StateError(f"an answer must be \"ok\", \"silent\", a status or an object, not {entry!r}")
    unknown = sorted(set(entry) - ANSWER_KEYS)
    if unknown:
        raise StateError(f"unknown answer key(s): {', '.join(unknown)}")
    if sum(key in entry for key in BODY_KEYS) > 1:
        raise StateError("give only one of json, body and file")

    answer = _replace(default)
    has_body = any(key in entry for key in BODY_KEYS)
    if "status" in entry or has_body:
        answer.status = _status(entry.get("status", 200))
        answer.body = b""
        answer.headers = [(n, v) for n, v in answer.headers if n.lower() != "content-type"]
    if "json" in entry:
        answer.body = json.dumps(entry["json"]).encode()
        answer.header("Content-Type", "application/json")
    elif "body" in entry:
        answer.body = _text(entry, "body").encode("utf-8", "surrogateescape")
        answer.header("Content-Type", "text/plain; charset=utf-8")
    elif "file" in entry:
        answer.body = read_file(_text(entry, "file"))
        answer.header("Content-Type", "application/octet-stream")
    if "content_type" in entry:
        answer.header("Content-Type", _header_value(_text(entry, "content_type")))
    headers = entry.get("headers", {})
    if not isinstance(headers, dict):
        raise StateError("'headers' must be an object")
    for name, value in headers.items():
        answer.header(_header_value(name), _header_value(str(value)))
    answer.silent = _flag(entry, "silent", answer.silent)
    answer.delay_s = _seconds(entry, "delay_s", answer.delay_s)
    answer.chunk_delay_s = _seconds(entry, "chunk_delay_s", answer.chunk_delay_s)
    answer.chunk_bytes = _count(entry, "chunk_bytes", answer.chunk_bytes)
    answer.cut_after = _limit(entry, "cut_after", answer.cut_after)
    answer.stall_after = _limit(entry, "stall_after", answer.stall_after)
    return answer


def read_file(path):
    try:
        return Path(path).read_bytes()
    except OSError as error:
        raise StateError(f"cannot read {path}: {error.strerror}") from None


def _replace(answer, **changes):
    copy = Answer(**{**answer.__dict__, "headers": list(answer.headers)})
    copy.__dict__.update(changes)
    return copy


def _status(value):
    if isinstance(value, bool) or not isinstance(value, int) or not 100 <= value <= 599:
        raise StateError(f"a status must be a number from 100 to 599, not {value!r}")
    return value


def _text(entry, key):
    value = entry[key]
    if not isinstance(value, str):
        raise StateError(f"'{key}' must be text")
    return value


def _header_value(value):
    if any(c in value for c in "\r\n\0"):
        raise StateError(f"a header may not hold line breaks: {value!r}")
    return value


def _flag(entry, key, default):
    value = entry.get(key, default)
    if not isinstance(value, bool):
        raise StateError(f"'{key}' must be true or false")
    return value


def _seconds(entry, key, default):
    value = entry.get(key, default)
    if isinstance(value, bool) or not isinstance(value, (int, float)) or value < 0:
        raise StateError(f"'{key}' must be a number of seconds")
    return float(value)


def _count(entry, key, default):
    value = entry.get(key, default)
    if isinstance(value, bool) or not isinstance(value, int) or value < 0:
        raise StateError(f"'{key}' must be a whole number")
    return value


def _limit(entry, key, default):
    if entry.get(key) == "half":
        return "half"
    return _count(entry, key, default) if key in entry else default
