#!/usr/bin/python3
"""How often the client's own process wakes while the user leaves it alone,
beside a bare WebKitGTK window showing the same page.

Each program is started in a fresh session inside the sandbox against the
workspace stand-in, its main window shows the application's start page (an
idle page: no timers of its own), and after a settling time the context
switches of every thread of the program's own process (not WebKit's helper
processes) are counted from /proc over a window of --seconds (default 60).
A thread that sleeps until its next job switches once per wake-up, so the
sum per second is the program's wake-up rate.

    tools/sandbox/run-in-sandbox.sh --private-x11 -- /usr/bin/python3 bench/idle/bench_idle.py \\
        --client build/bench/src/crewdesk
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "startup"))
sys.dont_write_bytecode = True

import bench_startup as startup  # noqa: E402
import crewdesk_e2e  # noqa: E402
from harness import Session  # noqa: E402

SETTLE_S = 10.0


def switches(pid):
    """{thread name: voluntary + involuntary context switches} of one process."""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm", encoding="utf-8") as f:
                name = f.read().strip()
            count = 0
            with open(f"/proc/{pid}/task/{tid}/status", encoding="ascii") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        count += int(line.split()[1])
        except OSError:
            continue
        key = f"{name} ({tid})"
        out[key] = count
    return out


def wait_for_page(session, program, start_wall):
    deadline = time.monotonic() + startup.TIMEOUT_S
    while time.monotonic() < deadline:
        program.assert_running()
        shown = any(startup.is_main_size(tuple(rect[2:])) for _, rect in startup.windows_of(session, program.pid))
        if shown and startup.loaded_at(start_wall) is not None:
            return
        time.sleep(0.1)
    raise RuntimeError("the page was not shown in time")


def measure(argv, seconds):
    with Session(tray=True, screen=startup.SCREEN) as s:
        start_wall = time.time()
        program = s.launch(argv, name="measured")
        wait_for_page(s, program, start_wall)
        time.sleep(SETTLE_S)  # the start's own work ends; a fixed settling time, not a wait for a condition
        before = switches(program.pid)
        time.sleep(seconds)
        after = switches(program.pid)
        program.stop()
    per_thread = {name: after[name] - before.get(name, 0) for name in after}
    return sum(per_thread.values()) / seconds, per_thread


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--client", required=True)
    parser.add_argument("--seconds", type=float, default=60.0)
    args = parser.parse_args()
    if "STANDIN_LOG" not in os.environ:
        raise SystemExit("run this inside tools/sandbox/run-in-sandbox.sh (see ../startup/README.md)")
    folder = tempfile.mkdtemp(prefix="bench-idle-", dir=os.environ.get("STANDIN_DIR"))
    try:
        bare = startup.build_bare(folder)
        crewdesk_e2e.write_state({})
        client_rate, client_threads = measure([os.path.abspath(args.client)], args.seconds)
        address = startup.start_address(args.client)
        bare_rate, bare_threads = measure([bare, address], args.seconds)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"Wake-ups of the program's own process while its page is idle, over {args.seconds:.0f} s "
          f"(load average {os.getloadavg()[0]:.1f})")
    print()
    print("| program | context switches per second |")
    print("|---|---:|")
    print(f"| client (crewdesk) | {client_rate:.2f} |")
    print(f"| bare WebKitGTK window | {bare_rate:.2f} |")
    for title, threads in (("client", client_threads), ("bare", bare_threads)):
        busy = sorted(((n, c) for n, c in threads.items() if c), key=lambda x: -x[1])
        print(f"{title}, threads that woke: " + (", ".join(f"{n} {c}" for n, c in busy) or "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
