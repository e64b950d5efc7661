#!/usr/bin/python3
"""Runs groups of start-page tests in WebKitGTK, each run under its own X server
and session bus.

    /usr/bin/python3 run_page_tests.py --page shell/index.html test_taal [test_...]

A group is a test module of this folder (or module.Class / module.Class.test).
The runner starts Xvfb (it picks a free display itself), then runs the tests in
a child process under dbus-run-session with DISPLAY set and the accessibility
bridge off. Everything it starts is ended when it finishes, fails or is
interrupted; started processes also die with the runner if it is killed.
"""

import argparse
import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PR_SET_PDEATHSIG = 1

# A session bus with nothing to activate: no accessibility bus, no desktop
# services of the machine; the tests meet only what they start themselves.
SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={socket_dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def die_with_parent():
    """In a child before exec: be killed when the runner dies, however it dies."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def start_xvfb(log):
    """Starts Xvfb on a display it picks itself; returns (process, display number)."""
    read_end, write_end = os.pipe()
    try:
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
            preexec_fn=die_with_parent)
    finally:
        os.close(write_end)
    try:
        received = b""
        deadline = time.monotonic() + 30
        while not received.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError("Xvfb did not report a display within 30 s")
            ready, _, _ = select.select([read_end], [], [], left)
            if ready:
                chunk = os.read(read_end, 64)
                if not chunk:
                    raise RuntimeError("Xvfb ended before it reported a display")
                received += chunk
        return xvfb, int(received.strip())
    except BaseException:
        stop(xvfb, group=False)
        raise
    finally:
        os.close(read_end)


def stop(process, group):
    """Ends a process we started (with its process group if it leads one)."""
    if process.poll() is None:
        try:
            if group:
                os.killpg(process.pid, signal.SIGTERM)
            else:
                process.terminate()
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            if group:
                os.killpg(process.pid, signal.SIGKILL)
            else:
                process.kill()
            process.wait()
        except ProcessLookupError:
            pass


def run_outer(args):
    def interrupted(signum, _frame):
        raise SystemExit(128 + signum)

    signal.signal(signal.SIGTERM, interrupted)
    signal.signal(signal.SIGHUP, interrupted)

    workdir = tempfile.mkdtemp(prefix="crewdesk-page-")
    xvfb = child = None
    try:
        with open(os.path.join(workdir, "xvfb.log"), "wb") as xvfb_log:
            xvfb, display = start_xvfb(xvfb_log)
            env = {k: v for k, v in os.environ.items()
                   if k not in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "XAUTHORITY")}
            runtime = os.path.join(workdir, "runtime")
            os.mkdir(runtime, 0o700)
            env.update(DISPLAY=f":{display}", NO_AT_BRIDGE="1", GDK_BACKEND="x11",
                       XDG_RUNTIME_DIR=runtime,
                       XDG_CACHE_HOME=os.path.join(workdir, "cache"),
                       XDG_CONFIG_HOME=os.path.join(workdir, "config"),
                       XDG_DATA_HOME=os.path.join(workdir, "data"))
            bus_config = os.path.join(workdir, "session-bus.conf")
            with open(bus_config, "w", encoding="utf-8") as f:
                f.write(SESSION_BUS_CONFIG.format(socket_dir=workdir))
            # dbus-run-session does not pass its own death on to the bus
            # daemon; this wrapper makes the daemon die with it.
            bus_daemon = os.path.join(workdir, "dbus-daemon")
            with open(bus_daemon, "w", encoding="utf-8") as f:
                f.write('#!/bin/sh\nexec setpriv --pdeathsig KILL dbus-daemon "$@"\n')
            os.chmod(bus_daemon, 0o700)
            child = subprocess.Popen(
                ["dbus-run-session", f"--config-file={bus_config}", f"--dbus-daemon={bus_daemon}", "--", sys.executable, os.path.abspath(__file__), "--inner",
                 "--page", args.page, *args.groups],
                env=env, stdin=subprocess.DEVNULL, start_new_session=True, preexec_fn=die_with_parent)
            try:
                return child.wait(timeout=args.timeout)
            except subprocess.TimeoutExpired:
                print(f"page tests: no result within {args.timeout} s", file=sys.stderr)
                return 1
    finally:
        if child is not None:
            stop(child, group=True)
        if xvfb is not None:
            stop(xvfb, group=False)
        shutil.rmtree(workdir, ignore_errors=True)


def run_inner(args):
    # dbus-run-session does not pass on the runner's death; see to it here.
    parent = os.getppid()
    die_with_parent()
    if os.getppid() != parent:
        return 1
    sys.dont_write_bytecode = True  # keep the source tree clean
    sys.path.insert(0, HERE)
    import pagehost
    import pagetest

    pagetest.HOST = pagehost.PageHost(args.page)
    suite = unittest.defaultTestLoader.loadTestsFromNames(args.groups)
    if suite.countTestCases() == 0:
        print("page tests: the groups hold no tests", file=sys.stderr)
        return 1
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", required=True, help="the start page, shell/index.html")
    parser.add_argument("--timeout", type=float, default=300, help="seconds for the whole run")
    parser.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("groups", nargs="+")
    args = parser.parse_args()
    args.page = os.path.abspath(args.page)
    return run_inner(args) if args.inner else run_outer(args)


if __name__ == "__main__":
    sys.exit(main())
