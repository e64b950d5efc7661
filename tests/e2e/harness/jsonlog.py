"""The JSON-lines files the harness's servers append to: writing and reading."""

import json
import os


class Writer:
    """Appends one JSON object a line."""

    def __init__(self, path):
        self._fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)

    def write(self, record):
        # One write per line on an O_APPEND file: a reader never sees half a line
        # followed by another record.
        os.write(self._fd, (json.dumps(record, ensure_ascii=False) + "\n").encode("utf-8"))


def read_records(path):
    """Every complete line of `path` as a dict; a line still being written (no
    newline yet) is left for the next read. A missing file reads as empty."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return []
    complete = data[:data.rfind(b"\n") + 1]
    return [json.loads(line) for line in complete.decode("utf-8").splitlines() if line.strip()]
