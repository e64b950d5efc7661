"""Reading the JSON-lines files the harness's servers append to."""

import json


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
