#!/usr/bin/python3
"""A working day compressed into minutes, with the memory of the client's
whole process tree sampled throughout.

The client runs in a session of its own inside the sandbox against the
workspace stand-in (with a tray host, so that closing the main window hides
it), with the stand-in's lab page as its application, and goes through
rounds of what a user does all day:

- navigations between application pages (each lab step is one);
- document windows opened from the application and closed again;
- downloads of small files into Downloads;
- the main window hidden (closed to the tray) and shown again (a second
  start of the program);
- meanwhile the background update check runs at the build's interval
  against a feed that offers nothing newer.

The sum of PSS over the process tree (/proc/PID/smaps_rollup of the program
and WebKit's processes) is sampled every --sample-s seconds. The figure is
the growth from the mean of the first tenth of the samples to the mean of
the last tenth. After each document window is closed the number of WebKit
web processes is watched until it is back at what it was before the window
opened: the longest such wait is reported.

The update checks need a client that checks often: configure a build of its
own with a one-second interval (see ../README.md):

    cmake -S . -B build/soak -G Ninja -DCMAKE_BUILD_TYPE=Release -DCREWDESK_UPDATE_INTERVAL_S=1 \\
        -DCREWDESK_BUILD_TESTS=OFF -DCREWDESK_BUILD_BENCHMARKS=OFF
    cmake --build build/soak --target crewdesk
    tools/sandbox/run-in-sandbox.sh --private-x11 -- /usr/bin/python3 bench/soak/bench_soak.py \\
        --client build/soak/src/crewdesk
"""

import argparse
import functools
import os
import statistics
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "startup"))
sys.dont_write_bytecode = True

PARSER = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
PARSER.add_argument("--client", required=True, help="a client built with a short update interval")
PARSER.add_argument("--rounds", type=int, default=100,
                    help="rounds of: 2 navigations, 2 document windows, 1 download; every 10th round the window "
                         "is hidden and shown (default 100: 200 windows, 100 downloads)")
PARSER.add_argument("--checks", type=int, default=500,
                    help="after the rounds, navigations go on until the update check has run this often")
PARSER.add_argument("--sample-s", type=float, default=2.0)
ARGS = PARSER.parse_args()
if "STANDIN_LOG" not in os.environ:
    raise SystemExit("run this inside tools/sandbox/run-in-sandbox.sh (see ../README.md)")
os.environ["CREWDESK_BINARY"] = os.path.abspath(ARGS.client)  # read by the test helpers when imported

import bench_startup as startup  # noqa: E402
import crewdesk_e2e  # noqa: E402
import e2e_rand_helpers as lab  # noqa: E402
import e2e_update_helpers as updates  # noqa: E402
from harness import Session, wait_until  # noqa: E402

WEB_PROCESS = "WebKitWebProces"  # /proc/PID/comm keeps 15 characters
PROCESS_GONE_S = 5.0
KIND_EVERY = 15  # samples between two looks at every mapping


def named_tree(pid):
    """(pid, process name) of `pid` and every live descendant."""
    for p in startup.process_tree(pid):
        try:
            with open(f"/proc/{p}/comm", encoding="utf-8") as f:
                yield p, f.read().strip()
        except OSError:
            continue


def web_processes(pid):
    return sum(name == WEB_PROCESS for _, name in named_tree(pid))


def pss_by_process(pid):
    """{name: MiB} over the tree, processes of one name summed."""
    out = {}
    for p, name in named_tree(pid):
        out[name] = out.get(name, 0) + startup.pss_kib(p) / 1024
    return out


def mapping_kind(path):
    """What a mapping of /proc/PID/smaps holds, by its name."""
    if not path:
        return "anonymous"
    if path in ("[heap]", "[stack]"):
        return path
    if path.startswith("/memfd:") or path.startswith("/dev/shm") or path.startswith("/SYSV"):
        return "shared memory"
    if path.startswith("/dev/"):
        return "devices"
    if path.startswith("["):
        return "other"
    return "files"


def pss_by_kind(pid):
    """{kind of mapping: MiB} over one process: where its memory lies."""
    out, kind = {}, None
    try:
        with open(f"/proc/{pid}/smaps", encoding="utf-8", errors="replace") as f:
            for line in f:
                head = line.split(None, 5)
                if head and "-" in head[0] and len(head) >= 5 and not head[0].endswith(":"):
                    kind = mapping_kind(head[5].strip() if len(head) == 6 else "")
                elif line.startswith("Pss:") and kind is not None:
                    out[kind] = out.get(kind, 0) + int(line.split()[1]) / 1024
    except OSError:
        pass
    return out


def pss_by_process_and_kind(pid):
    """{process name: {kind of mapping: MiB}} over the tree."""
    out = {}
    for p, name in named_tree(pid):
        kinds = out.setdefault(name, {})
        for kind, mib in pss_by_kind(p).items():
            kinds[kind] = kinds.get(kind, 0) + mib
    return out


class Sampler(threading.Thread):
    """The process tree's PSS every `every` seconds, until stopped."""

    def __init__(self, pid, every):
        super().__init__(daemon=True)
        self.pid, self.every = pid, every
        self.samples = []  # (seconds since start, MiB, processes)
        self.by_process = []  # {process name: MiB} at each sample
        self.by_kind = []  # (seconds since start, {process name: {kind of mapping: MiB}}), now and then
        self._halt = threading.Event()
        self._start = time.monotonic()

    def run(self):
        while not self._halt.is_set():
            mib, processes, _ = startup.tree_memory(self.pid)
            self.samples.append((time.monotonic() - self._start, mib, processes))
            self.by_process.append(pss_by_process(self.pid))
            # Reading every mapping costs more than the totals: only now and then.
            if len(self.samples) % KIND_EVERY == 1:
                self.by_kind.append((self.samples[-1][0], pss_by_process_and_kind(self.pid)))
            self._halt.wait(self.every)

    def stop(self):
        self._halt.set()
        self.join()


def nothing_newer_feed():
    """A feed that offers the running version: every check parses it, finds
    nothing newer and stays quiet."""
    updates.set_feed({"version": "1.4.1", "notes": "", "pub_date": "2026-01-01T00:00:00Z",
                      "platforms": {updates.PLATFORM: {"url": f"{crewdesk_e2e.APP_URL}/updater/files/x.run",
                                                       "signature": "x"}}})


def open_and_close_document_window(c, worst):
    before_windows = lab.document_windows(c.session)
    before_processes = web_processes(c.program.pid)
    c.act("open", "/rooster?venster=soak")
    role, window = wait_until(
        lambda: next(((r, w) for r, w in lab.document_windows(c.session).items() if r not in before_windows), None),
        lab.STEP_TIMEOUT_S, what="a new document window", ignore=lab.X_ERRORS)
    c.wait_title(lab.window_title("Rooster"), window=window)
    window.request_close()
    wait_until(lambda: role not in lab.document_windows(c.session), lab.STEP_TIMEOUT_S,
               what=f"{role} to close", ignore=lab.X_ERRORS)
    closed = time.monotonic()
    while web_processes(c.program.pid) > before_processes and time.monotonic() - closed < 60:
        time.sleep(0.05)
    worst[0] = max(worst[0], time.monotonic() - closed)


def hide_and_show(c):
    c.main.request_close()
    wait_until(lambda: "main" not in c.roles(), lab.STEP_TIMEOUT_S, what="the main window to hide",
               ignore=lab.X_ERRORS)
    crewdesk_e2e.start_client(c.session, name=f"second-start-{time.monotonic_ns()}")
    c.main = c.wait_for_role("main")


def growth(samples):
    tenth = max(1, len(samples) // 10)
    first = statistics.mean(mib for _, mib, _ in samples[:tenth])
    last = statistics.mean(mib for _, mib, _ in samples[-tenth:])
    return first, last, (last - first) / first * 100


def main():
    # The lab client with a tray host: closing the main window hides it.
    lab.Session = functools.partial(Session, tray=True)
    crewdesk_e2e.write_state({})
    nothing_newer_feed()
    counts = {"navigations": 0, "document windows": 0, "downloads": 0, "hidden and shown": 0}
    worst = [0.0]
    feed_mark = updates.log_mark()
    with lab.Crewdesk() as c:
        nothing_newer_feed()  # the lab client wrote its own state
        sampler = Sampler(c.program.pid, ARGS.sample_s)
        sampler.start()
        began = time.monotonic()
        try:
            for round_ in range(ARGS.rounds):
                for _ in range(2):
                    c.load_lab("link", "/rooster")
                    counts["navigations"] += 1
                for _ in range(2):
                    open_and_close_document_window(c, worst)
                    counts["document windows"] += 1
                    counts["navigations"] += 1
                c.act("link", f"/download/soak-{round_}.txt")
                saved = os.path.join(c.session.downloads, f"soak-{round_}.txt")
                wait_until(lambda: os.path.exists(saved), lab.STEP_TIMEOUT_S, what=f"{saved} to be saved")
                counts["downloads"] += 1
                counts["navigations"] += 1
                if round_ % 10 == 9:
                    hide_and_show(c)
                    counts["hidden and shown"] += 1
                print(f"round {round_ + 1}/{ARGS.rounds}: {sampler.samples[-1][1]:.0f} MiB", file=sys.stderr,
                      flush=True)
            while len(updates.feed_requests(feed_mark)) < ARGS.checks:
                c.load_lab("link", "/rooster")
                counts["navigations"] += 1
        finally:
            sampler.stop()
        duration = time.monotonic() - began
        checks = len(updates.feed_requests(feed_mark))
    samples = sampler.samples
    first, last, percent = growth(samples)
    print(f"Soak: {duration / 60:.1f} min, load average {os.getloadavg()[0]:.1f}")
    print()
    print("| what | figure |")
    print("|---|---:|")
    for what, n in counts.items():
        print(f"| {what} | {n} |")
    print(f"| update checks | {checks} |")
    print(f"| PSS, mean of the first tenth | {first:.0f} MiB |")
    print(f"| PSS, mean of the last tenth | {last:.0f} MiB |")
    print(f"| growth | {percent:+.1f} % |")
    # A working set that fills once and then holds shows here as no growth;
    # a leak grows in the second half as it did in the first.
    print(f"| growth within the second half | {growth(samples[len(samples) // 2:])[2]:+.1f} % |")
    print(f"| PSS peak | {max(m for _, m, _ in samples):.0f} MiB |")
    print(f"| longest wait for a closed window's web process to go | {worst[0]:.2f} s |")
    print()
    tenth = max(1, len(samples) // 10)
    names = sorted({n for sample in sampler.by_process for n in sample})
    print("| process | first tenth | last tenth |")
    print("|---|---:|---:|")
    for name in names:
        first_n = statistics.mean(s.get(name, 0) for s in sampler.by_process[:tenth])
        last_n = statistics.mean(s.get(name, 0) for s in sampler.by_process[-tenth:])
        print(f"| {name} | {first_n:.0f} MiB | {last_n:.0f} MiB |")
    if sampler.by_kind:
        # Where the growth lies: each process's memory by kind of mapping, at
        # the first look and at the last.
        (t0, early), (t1, late) = sampler.by_kind[0], sampler.by_kind[-1]
        kinds = sorted({k for look in (early, late) for n in look.values() for k in n})
        print()
        print(f"PSS by kind of mapping (MiB) at {t0:.0f} s > at {t1:.0f} s")
        print()
        print("| process | " + " | ".join(kinds) + " |")
        print("|---|" + "---:|" * len(kinds))
        for name in sorted(set(early) | set(late)):
            cells = [f"{early.get(name, {}).get(k, 0):.0f} > {late.get(name, {}).get(k, 0):.0f}" for k in kinds]
            print(f"| {name} | " + " | ".join(cells) + " |")
    print()
    step = max(1, len(samples) // 20)
    print("PSS over the run (s: MiB, processes): " +
          ", ".join(f"{t:.0f}: {m:.0f}/{p}" for t, m, p in samples[::step]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
