#!/usr/bin/python3
"""Start-up figures of the client beside a bare WebKitGTK window, measured in
the sandbox against the workspace stand-in (see README.md):

- time from process start to the client's start window on screen, and to
  its first paint (with the workspace answering at once, the start window
  may close before it ever draws: a second row holds the update feed back
  for a few seconds so that it lives long enough to draw);
- time from process start to the main window on screen with the stand-in's
  page loaded (the page reports to /api/meld once its scripts ran), and to
  that page drawn in it;
- the memory of the whole process tree once the page is drawn and 3 s later (sum
  of PSS from /proc/PID/smaps_rollup: the program and WebKit's helpers);
- the same for a minimal WebKitGTK program of our own (bare_webkit.c) that
  loads the same address the same way, with variants of the engine's
  settings;
- the stripped size of the client's binary.

Each figure is the median of --runs runs; every run gets a fresh desktop
session (X server, bus, empty data folders), and the programs take turns so
that the load of the machine falls on all of them alike.

    tools/sandbox/run-in-sandbox.sh --private-x11 -- /usr/bin/python3 bench/startup/bench_startup.py \\
        --client build/bench/src/crewdesk

No switch of the product is used: paint is seen in the X server's pixels,
the page's load in the stand-in's request log.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.dont_write_bytecode = True  # the test tree's modules are borrowed, not compiled into it

import crewdesk_e2e  # noqa: E402
from harness import Session  # noqa: E402
from harness.jsonlog import read_records  # noqa: E402
from Xlib import X  # noqa: E402
import Xlib.error  # noqa: E402

SCREEN = "1600x1200x24"
START_SIZE = (460, 520)
MAIN_SIZE = (1400, 900)  # the page's area; the client's window adds its menu bar above it
MENU_BAR_MAX = 60
TIMEOUT_S = 120
SETTLE_S = 3.0
POLL_S = 0.01
FEED_HOLD_S = 8
HELD = f"client, feed held {FEED_HOLD_S} s"
CLIENT = "client (crewdesk)"
# The client's own rows: (name, feed held, environment). The client chooses
# GL compositing from the machine; CREWDESK_ACCELERATION forces it each way.
CLIENT_ROWS = (
    (CLIENT, False, {}),
    ("client, acceleration forced on", False, {"CREWDESK_ACCELERATION": "on"}),
    ("client, acceleration forced off", False, {"CREWDESK_ACCELERATION": "off"}),
    (HELD, True, {}),
    (f"client, feed held {FEED_HOLD_S} s, acceleration on", True, {"CREWDESK_ACCELERATION": "on"}),
)
LOADED_REPORT = "brug"  # the stand-in's start page reports this after its scripts ran
X_ERRORS = (Xlib.error.BadWindow, Xlib.error.BadDrawable, Xlib.error.BadMatch, Xlib.error.BadValue)

# name: (options of bare_webkit, what it tries)
VARIANTS = {
    "bare": ([], "one web view, engine defaults"),
    "bare, cache model document viewer": (["--cache-model=viewer"], "webkit_web_context_set_cache_model"),
    "bare, memory pressure 1000 MB / 5 %": (["--memory-limit=1000"], "WebKitMemoryPressureSettings"),
    "bare, no process swap": (["--process-swap=off"], "process-swap-on-cross-site-navigation-enabled"),
    "bare, no hardware acceleration": (["--no-acceleration"], "hardware-acceleration-policy NEVER"),
    "bare, sandbox": (["--sandbox"], "web processes in bubblewrap's sandbox, as the client"),
    "bare, all four above": (["--cache-model=viewer", "--memory-limit=1000", "--process-swap=off",
                              "--no-acceleration"], ""),
    "bare + start window": (["--start-window"], "two views in one context, as the client"),
    "bare + start window, related views": (["--start-window", "--related"], "one web process for both"),
    # The client's own shape on a software-GL machine, built up a step at a
    # time: what is left between the last of these and the client is the
    # client's own work (bus name, lock, extension, menu bar, tray, probe).
    "bare, no acceleration, sandbox": (["--no-acceleration", "--sandbox"], "the web processes' sandbox without GL"),
    "bare, no acceleration, sandbox + start window": (["--no-acceleration", "--sandbox", "--start-window"],
                                                      "the client's two windows, sandboxed, without GL"),
}


# --- the process tree ----------------------------------------------------------------

def _children_map():
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                fields = f.read().rsplit(b")", 1)[1].split()
        except OSError:
            continue
        if fields[0] != b"Z":
            children.setdefault(int(fields[1]), []).append(int(entry))
    return children


def process_tree(pid):
    """`pid` and every live descendant."""
    children = _children_map()
    tree, pending = [], [pid]
    while pending:
        current = pending.pop()
        tree.append(current)
        pending.extend(children.get(current, []))
    return tree


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup", encoding="ascii") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def tree_memory(pid):
    """(sum of PSS in MiB, number of processes, their names)."""
    tree = process_tree(pid)
    names = []
    for p in tree:
        try:
            with open(f"/proc/{p}/comm", encoding="utf-8") as f:
                names.append(f.read().strip())
        except OSError:
            pass
    return sum(pss_kib(p) for p in tree) / 1024, len(tree), names


# --- what is on screen ----------------------------------------------------------------

def windows_of(session, pid):
    found = []
    for window in session.x.windows(None, visible=True):
        try:
            if window.pid() == pid:
                found.append((window, window.geometry()))
        except X_ERRORS:
            continue
    return found


def painted(session, rect):
    """Whether the area holds more than one colour: the page drew something
    (the window's own background is one flat colour)."""
    x, y, width, height = rect
    data = session.x.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
    return data != data[:4] * (len(data) // 4)


def loaded_at(since_wall):
    """Wall-clock time of the first load report of the page after `since_wall`, or None."""
    for record in read_records(os.environ["STANDIN_LOG"]):
        meld = record.get("meld")
        if meld and meld.get("soort") == LOADED_REPORT and record["t"] >= since_wall:
            return record["t"]
    return None


# --- one run ----------------------------------------------------------------------------

def is_main_size(size):
    """A window whose page area is MAIN_SIZE: the bare window itself, or the
    client's window with its menu bar on top."""
    width, height = size
    return width == MAIN_SIZE[0] and MAIN_SIZE[1] <= height <= MAIN_SIZE[1] + MENU_BAR_MAX


def measure(argv, first_size, extra_env=None):
    """Starts `argv` in a fresh session and returns its figures (seconds from
    process start, MiB). `first_size`: the size of the first window it shows."""
    with Session(tray=True, screen=SCREEN) as s:
        start_wall = time.time()
        start = time.monotonic()
        program = s.launch(argv, extra_env=extra_env, name="measured")
        seen = {}

        def note(event, when):
            seen.setdefault(event, when)

        deadline = start + TIMEOUT_S
        while "page painted" not in seen:
            if time.monotonic() > deadline:
                raise RuntimeError(f"{argv[0]} did not show its page within {TIMEOUT_S} s: {seen}")
            program.assert_running()
            now = time.monotonic() - start
            try:
                for _, rect in windows_of(s, program.pid):
                    size = tuple(rect[2:])
                    if size == first_size:
                        note("window", now)
                        if "first paint" not in seen and painted(s, rect):
                            note("first paint", now)
                    if is_main_size(size):
                        note("main mapped", now)
                        if "page shown" in seen and painted(s, _page_area(rect)):
                            note("page painted", now)
                            if size == first_size:  # drawn since the check above: the same moment
                                note("first paint", now)
            except X_ERRORS:
                pass
            loaded = loaded_at(start_wall)
            if loaded is not None:
                note("page loaded", loaded - start_wall)
            if loaded is not None and "main mapped" in seen:
                note("page shown", max(seen["main mapped"], loaded - start_wall))
            time.sleep(POLL_S)
        result = dict(seen)
        result["memory"], result["processes"], result["names"] = tree_memory(program.pid)
        time.sleep(SETTLE_S)  # a fixed settling time is the figure asked for, not a wait for a condition
        result["memory settled"], result["processes settled"], _ = tree_memory(program.pid)
        program.stop()
        return result


def _page_area(rect):
    """The upper part of the web view, below a menu bar, where the page's
    heading and first cards are."""
    x, y, width, height = rect
    return (x, y + 40, width, min(360, height - 40))


def start_address(client):
    """The address the client loads: seen in the request log of one of its runs."""
    for record in read_records(os.environ["STANDIN_LOG"]):
        if record.get("path") == "/" and record.get("host") == os.environ.get("STANDIN_APP_HOST", "crewdesk.test"):
            return f"https://{record['host']}/?{record['query']}"
    raise RuntimeError(f"{client} never asked for its start address")


# --- building and sizes -----------------------------------------------------------------

def build_bare(folder):
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "webkit2gtk-4.1"], capture_output=True, text=True,
                           check=True).stdout.split()
    binary = os.path.join(folder, "bare_webkit")
    subprocess.run(["cc", "-O2", "-o", binary, os.path.join(HERE, "bare_webkit.c"), *flags], check=True)
    return binary


def binary_sizes(path, folder):
    stripped = os.path.join(folder, "crewdesk.stripped")
    subprocess.run(["strip", "-o", stripped, path], check=True)
    return os.path.getsize(path), os.path.getsize(stripped)


# --- the report ------------------------------------------------------------------------------

def median(results, key):
    values = [r[key] for r in results if r.get(key) is not None]
    return statistics.median(values) if values else None


COLUMNS = (("window", "window"), ("first paint", "first paint"), ("page loaded", "page loaded"),
           ("page shown", "page shown"),
           ("page painted", "page drawn"))


def report(rows, runs, sizes, client):
    print()
    print(f"Start-up, median of {runs} runs (ms from process start; memory: sum of PSS of the process tree)")
    print()
    titles = ["program"] + [title for _, title in COLUMNS] + ["PSS", "PSS +3 s", "processes"]
    widths = [44] + [11] * len(COLUMNS) + [12, 9, 9]
    print("| " + " | ".join(t.ljust(w) if k == 0 else t.rjust(w) for k, (t, w) in enumerate(zip(titles, widths))) + " |")
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for name, results in rows.items():
        cells = [name]
        for key, _ in COLUMNS:
            value = median(results, key)
            painted_runs = sum(1 for r in results if r.get(key) is not None)
            text = "-" if value is None else f"{value * 1000:.0f}"
            if value is not None and painted_runs < len(results):
                text += f" ({painted_runs}/{len(results)})"
            cells.append(text)
        cells.append(f"{median(results, 'memory'):.0f} MiB")
        cells.append(f"{median(results, 'memory settled'):.0f} MiB")
        cells.append(f"{median(results, 'processes'):.0f} > {median(results, 'processes settled'):.0f}")
        print("| " + " | ".join(c.ljust(w) if k == 0 else c.rjust(w) for k, (c, w) in enumerate(zip(cells, widths)))
              + " |")
    print()
    print("window: its first window mapped (client: the start window, flat until the page draws)")
    print("first paint: that window holds the drawn page; '-': it closed before it drew (k/n: drawn in k runs)")
    print("page loaded: the stand-in's page reported its scripts done (its load event), shown or not")
    print("page shown: the 1400 x 900 window mapped and the stand-in's page reported its scripts done")
    print("page drawn: the page's upper part drawn in that window after it was shown")
    names = rows[next(iter(rows))][0]["names"]
    print(f"client's process tree at 'page drawn' (first run): {', '.join(names)}")
    if sizes:
        full, stripped = sizes
        print(f"client binary {client}: {full / 1024 / 1024:.2f} MiB, stripped {stripped / 1024 / 1024:.2f} MiB")


RATIOS = (("first paint", "first paint"), ("page painted", "page drawn"), ("memory settled", "PSS +3 s"))


def ratios(rows):
    """Each client row beside the bare engine with its defaults, figure by figure."""
    bare = rows["bare"]
    print()
    print("Client / bare engine with its defaults (medians; below 1 is faster or smaller)")
    print()
    print("| " + " | ".join(["program".ljust(44)] + [title.rjust(11) for _, title in RATIOS]) + " |")
    print("|" + "|".join("-" * (w + 2) for w in [44] + [11] * len(RATIOS)) + "|")
    for name, _, _ in CLIENT_ROWS:
        cells = [name.ljust(44)]
        for key, _ in RATIOS:
            mine, theirs = median(rows[name], key), median(bare, key)
            cells.append(("-" if mine is None or not theirs else f"{mine / theirs:.2f}").rjust(11))
        print("| " + " | ".join(cells) + " |")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--client", required=True, help="the client binary (a Release build)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--variants", default="all",
                        help="names of bare variants separated by ';' (the names hold commas), 'all' (default) or 'none'")
    args = parser.parse_args()
    if "STANDIN_LOG" not in os.environ:
        raise SystemExit("run this inside tools/sandbox/run-in-sandbox.sh (see README.md)")
    client = os.path.abspath(args.client)
    variants = VARIANTS if args.variants == "all" else \
        {} if args.variants == "none" else {k: VARIANTS[k] for k in args.variants.split(";")}

    folder = tempfile.mkdtemp(prefix="bench-startup-", dir=os.environ.get("STANDIN_DIR"))
    try:
        bare = build_bare(folder)
        sizes = binary_sizes(client, folder)
        rows = {name: [] for name, _, _ in CLIENT_ROWS}
        rows.update({name: [] for name in variants})
        address = None
        for run in range(args.runs):
            for name, held, env in CLIENT_ROWS:
                # A slow update feed keeps the start window up: its own first paint.
                crewdesk_e2e.write_state({"feed": {"status": 204, "delay_s": FEED_HOLD_S}} if held else {})
                rows[name].append(measure([client], START_SIZE, env))
                address = address or start_address(client)
            crewdesk_e2e.write_state({})
            for name, (options, _) in variants.items():
                first = START_SIZE if "--start-window" in options else MAIN_SIZE
                rows[name].append(measure([bare, address, *options], first))
            print(f"run {run + 1}/{args.runs} done", file=sys.stderr, flush=True)
        print(f"address: {address}; load average {os.getloadavg()[0]:.1f}; {os.cpu_count()} cpus")
        report(rows, args.runs, sizes, args.client)
        if "bare" in rows:
            ratios(rows)
        print(f"'{HELD}': the update feed answers after {FEED_HOLD_S} s; only its first paint counts")
        for name, (_, what) in variants.items():
            if what:
                print(f"  {name}: {what}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
