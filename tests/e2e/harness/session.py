"""A desktop session of its own for one end-to-end test: an X server, a session
bus, optionally a window manager, a notification server and a tray host, and a
home of temporary folders. Everything it starts, it ends: on leaving the
`with` block, whether the block succeeded or failed.

Set CREWDESK_E2E_KEEP=failed (or =always) to keep the session folder (logs,
program output, a screenshot taken at the failure) for inspection.
"""

import atexit
import os
import re
import select
import shutil
import signal
import sys
import tempfile
import threading

from . import dbus_values, images
from .notifications import NotificationRecorder
from .processes import ChildProcess
from .tray import TrayHost
from .waiting import Deadline, WaitTimeout, wait_until
from .xwindows import XWindows

XVFB_TIMEOUT_S = 20
BUS_TIMEOUT_S = 15
WINDOW_MANAGER_TIMEOUT_S = 20
MAX_SOCKET_PATH = 100  # sun_path holds 108 bytes

# Variables of the outer environment a program under test still gets: how to
# find programs and libraries, and sanitizer settings of the build under test.
PASS_THROUGH = ("PATH", "USER", "LOGNAME", "TZ", "LD_LIBRARY_PATH",
                "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS")

# A session bus with nothing to activate: no accessibility bus, no desktop
# services of the machine (no dunst answering in place of our recorder). It
# listens on a socket with a file name: abstract sockets are invisible from
# inside a network namespace.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Program:
    """The program under test, started by Session.launch."""

    def __init__(self, process, stdout_path, stderr_path):
        self.process = process
        self.pid = process.pid
        self.stdout_path = stdout_path
        self.stderr_path = stderr_path

    @property
    def running(self):
        return self.process.running

    def exit_code(self):
        return self.process.exit_code()

    def wait(self, timeout):
        """Its exit code (minus the signal number if killed); raises WaitTimeout
        if it is still running after `timeout` seconds."""
        return self.process.wait(timeout)

    def signal(self, signum):
        self.process.signal(signum)

    def assert_running(self):
        """Fails, with the exit code and the end of stderr, if it has ended."""
        code = self.exit_code()
        if code is not None:
            tail = "\n".join(self.stderr().splitlines()[-15:])
            raise AssertionError(f"{self.process.name} (pid {self.pid}) ended with {code}; stderr ends:\n{tail}")

    def stop(self):
        """Ends it (SIGTERM, then SIGKILL) with whatever it started."""
        return self.process.stop()

    def stdout(self):
        return _read_text(self.stdout_path)

    def stderr(self):
        return _read_text(self.stderr_path)

    def wait_for_output(self, pattern, timeout=10, stream="stdout"):
        """Waits until the output matches regular expression `pattern`; returns the match."""
        read = self.stdout if stream == "stdout" else self.stderr
        try:
            return wait_until(lambda: re.search(pattern, read(), re.MULTILINE), timeout,
                              what=f"{stream} of pid {self.pid} to match /{pattern}/")
        except WaitTimeout as e:
            tail = "\n".join(read().splitlines()[-15:])
            raise WaitTimeout(f"{e}; {stream} ends:\n{tail}") from None


def _read_text(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", errors="replace")


def _keep_mode():
    return os.environ.get("CREWDESK_E2E_KEEP", "")


class Terminated(KeyboardInterrupt):
    """The test process got SIGTERM. A KeyboardInterrupt, so that unittest
    stops the run instead of going on with the next test."""


# Sessions not closed yet: closed at interpreter exit, e.g. after a SIGTERM
# ended a run whose session was opened in setUpClass.
_open_sessions = []


@atexit.register
def _close_open_sessions():
    for session in list(_open_sessions):
        session.close(failed=True)


def _start_time(pid):
    """The start time of process `pid` (clock ticks after boot), or None if it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return int(f.read().rsplit(b")", 1)[1].split()[19])
    except (OSError, ValueError, IndexError):
        return None


def _remove_abandoned_folders(base):
    """Removes session folders whose test process died without cleaning up
    (killed by SIGKILL, e.g. at a CTest timeout). Each folder names its owner
    in a file; folders kept on purpose have none."""
    namespace = _pid_namespace()
    for name in os.listdir(base):
        folder = os.path.join(base, name)
        if not name.startswith("crewdesk-e2e-"):
            continue
        try:
            with open(os.path.join(folder, "owner"), encoding="ascii") as f:
                pid, started, owner_namespace = f.read().split()
                pid, started = int(pid), int(started)
        except (OSError, ValueError):
            continue
        # A test in another pid namespace (another sandbox) is invisible from
        # here but may well be alive: only judge owners we can see.
        if owner_namespace == namespace and _start_time(pid) != started:
            shutil.rmtree(folder, ignore_errors=True)


def _pid_namespace():
    try:
        return os.readlink("/proc/self/ns/pid")
    except OSError:
        return "unknown"


class Session:
    """Use as a context manager:

        with Session(window_manager=True) as s:
            app = s.launch([binary], extra_env={...})
            w = s.x.find_window("^Crewdesk")
            ...

    window_manager: start openbox (needed for maximise, activation, frames).
    notifications:  start the notification recorder (s.notifications).
    notification_reply_delay_s: the recorder answers each notification that late.
    tray:           start the tray host (s.tray); s.start_tray() starts it later.
    lang/language:  LANG and (if given) LANGUAGE of the programs started.
    """

    def __init__(self, window_manager=False, notifications=True, tray=False, lang="C.UTF-8",
                 language=None, screen="1280x800x24", notification_reply_delay_s=0):
        self._want_wm = window_manager
        self._want_notifications = notifications
        self._notification_reply_delay_s = notification_reply_delay_s
        self._want_tray = tray
        self._lang = lang
        self._language = language
        self._screen = screen
        self._daemons = []    # in start order
        self._programs = []
        self._connections = []
        self.root = None
        self.display = None
        self.bus_address = None
        self.system_bus_address = None
        self.env = None
        self.x = None
        self.notifications = None
        self.tray = None
        self.window_manager = None

    # --- set-up ----------------------------------------------------------

    def __enter__(self):
        _open_sessions.append(self)
        self._catch_sigterm()
        try:
            self._make_folders()
            self._start_x()
            self._start_bus()
            self.env = self._environment()
            self.x = XWindows(self.display, self.env)
            if self._want_notifications:
                self.notifications = NotificationRecorder(self, reply_delay_s=self._notification_reply_delay_s)
            if self._want_tray:
                self.start_tray()
            if self._want_wm:
                self._start_window_manager()
        except BaseException:
            self.close(failed=True)
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        self.close(failed=exc_type is not None)
        return False

    @staticmethod
    def _catch_sigterm():
        # A user's kill (or a runner's) ends the test with SIGTERM: turn it into
        # an exception so that the clean-up still runs. Installed once, for the
        # rest of the test process, unless the test installed its own.
        if threading.current_thread() is threading.main_thread() and \
                signal.getsignal(signal.SIGTERM) == signal.SIG_DFL:
            def interrupted(_signum, _frame):
                raise Terminated("SIGTERM")
            signal.signal(signal.SIGTERM, interrupted)

    def _make_folders(self):
        base = tempfile.gettempdir()
        if len(base) > MAX_SOCKET_PATH - 40:
            base = "/tmp"
        _remove_abandoned_folders(base)
        self.root = tempfile.mkdtemp(prefix="crewdesk-e2e-", dir=base)
        with open(self.path("owner"), "w", encoding="ascii") as f:
            f.write(f"{os.getpid()} {_start_time(os.getpid())} {_pid_namespace()}\n")
        self.home = self.path("home")
        self.config_home = self.path("config")
        self.data_home = self.path("data")
        self.cache_home = self.path("cache")
        self.runtime_dir = self.path("runtime")
        self.tmp_dir = self.path("tmp")
        self.logs = self.path("logs")
        self.downloads = os.path.join(self.home, "Downloads")
        for folder in (self.home, self.config_home, self.data_home, self.cache_home, self.tmp_dir,
                       self.logs, self.downloads):
            os.makedirs(folder, exist_ok=True)
        os.mkdir(self.runtime_dir, 0o700)
        os.chmod(self.runtime_dir, 0o700)  # whatever the umask
        # GLib (g_get_user_special_dir) and xdg-user-dir read the download folder here.
        with open(os.path.join(self.config_home, "user-dirs.dirs"), "w", encoding="utf-8") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')

    def _start_x(self):
        read_end, write_end = os.pipe()
        try:
            log = open(self.path("logs", "xvfb.log"), "wb")
            with log:
                xvfb = ChildProcess("Xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self._screen,
                                             "-nolisten", "tcp"], env=self._tool_env(), stdout=log, stderr=log,
                                    pass_fds=(write_end,))
            self._daemons.append(xvfb)
            os.close(write_end)
            write_end = None
            number = _read_line(read_end, XVFB_TIMEOUT_S, "Xvfb to report its display")
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        if not number.isdigit():
            raise RuntimeError(f"Xvfb reported {number!r} as its display")
        self.display = f":{number}"

    def _start_bus(self):
        self.bus_address = self._start_dbus_daemon("session")

    def _start_dbus_daemon(self, name):
        """A bus of the session's own kind (anyone may own any name) at
        runtime/NAME-bus; its address."""
        socket = os.path.join(self.runtime_dir, "bus" if name == "session" else f"{name}-bus")
        config = self.path(f"{name}-bus.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write(BUS_CONFIG.format(socket=socket))
        read_end, write_end = os.pipe()
        try:
            log_name = "dbus-daemon.log" if name == "session" else f"dbus-daemon-{name}.log"
            log = open(self.path("logs", log_name), "wb")
            with log:
                bus = ChildProcess("dbus-daemon", ["dbus-daemon", "--nofork", f"--config-file={config}",
                                                   f"--print-address={write_end}"],
                                   env=self._tool_env(), stdout=log, stderr=log, pass_fds=(write_end,))
            self._daemons.append(bus)
            os.close(write_end)
            write_end = None
            address = _read_line(read_end, BUS_TIMEOUT_S, "dbus-daemon to report its address")
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        if "unix:path=" not in address:
            raise RuntimeError(f"dbus-daemon listens at {address!r}, not on a socket file")
        return address

    def start_system_bus(self):
        """A second bus that plays the system bus for the programs started
        after this (DBUS_SYSTEM_BUS_ADDRESS); its address. Nothing is on it
        until a test puts it there (a stand-in for logind, say)."""
        if self.system_bus_address is None:
            self.system_bus_address = self._start_dbus_daemon("system")
            self.env["DBUS_SYSTEM_BUS_ADDRESS"] = self.system_bus_address
        return self.system_bus_address

    def _start_window_manager(self):
        self.window_manager = self.start_daemon("openbox", ["openbox", "--sm-disable"])

        def running():
            if not self.window_manager.running:
                raise RuntimeError(f"openbox ended with {self.window_manager.exit_code()}")
            return self.x.window_manager_name() == "Openbox"
        wait_until(running, WINDOW_MANAGER_TIMEOUT_S, what="openbox to manage the screen")

    def _tool_env(self):
        return {k: os.environ[k] for k in PASS_THROUGH if k in os.environ}

    def _environment(self):
        env = self._tool_env()
        env.update(
            DISPLAY=self.display,
            DBUS_SESSION_BUS_ADDRESS=self.bus_address,
            NO_AT_BRIDGE="1",
            GDK_BACKEND="x11",
            XDG_SESSION_TYPE="x11",
            HOME=self.home,
            XDG_CONFIG_HOME=self.config_home,
            XDG_DATA_HOME=self.data_home,
            XDG_CACHE_HOME=self.cache_home,
            XDG_RUNTIME_DIR=self.runtime_dir,
            TMPDIR=self.tmp_dir,
            GSETTINGS_BACKEND="memory",
            LANG=self._lang,
        )
        if self._language is not None:
            env["LANGUAGE"] = self._language
        return env

    # --- use -------------------------------------------------------------

    def path(self, *parts):
        """A path inside the session folder."""
        return os.path.join(self.root, *parts)

    def bus(self):
        """A connection to the session bus for blocking calls (closed with the session)."""
        if not self._connections:
            self._connections.append(dbus_values.connect(self.bus_address))
        return self._connections[0]

    def start_tray(self, host=True):
        """Starts the tray host now (e.g. after the program, to see it register late)."""
        if self.tray is None:
            self.tray = TrayHost(self, host=host)
        return self.tray

    def start_daemon(self, name, argv, extra_env=None):
        """Starts a helper process in the session; its output goes to logs/NAME.log."""
        env = dict(self.env)
        env.update(extra_env or {})
        with open(self.path("logs", f"{name}.log"), "ab") as log:
            process = ChildProcess(name, argv, env=env, stdout=log, stderr=log, cwd=self.home)
        self._daemons.append(process)
        return process

    def launch(self, argv, extra_env=None, name=None, cwd=None):
        """Starts the program under test with the session's environment plus
        `extra_env` (a value of None removes a variable). Its stdout and stderr
        go to logs/NAME.stdout and logs/NAME.stderr."""
        name = name or f"{os.path.basename(argv[0])}-{len(self._programs) + 1}"
        env = dict(self.env)
        for key, value in (extra_env or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        stdout_path = self.path("logs", f"{name}.stdout")
        stderr_path = self.path("logs", f"{name}.stderr")
        with open(stdout_path, "wb") as out, open(stderr_path, "wb") as err:
            process = ChildProcess(name, argv, env=env, stdout=out, stderr=err, cwd=cwd or self.home)
        program = Program(process, stdout_path, stderr_path)
        self._programs.append(program)
        return program

    def screenshot(self, name="screen", window=None):
        """A PNG of the screen (or of `window`, an XWindow) in logs/NAME.png; returns its path."""
        target = "root" if window is None else window.id
        return images.screenshot(self.env, self.path("logs", f"{name}.png"), target)

    # --- clean-up --------------------------------------------------------

    def close(self, failed=False):
        """Ends everything the session started, last started first. Called on
        leaving the `with` block; safe to call more than once."""
        if self in _open_sessions:
            _open_sessions.remove(self)
        keep = _keep_mode()
        errors = []
        if failed and keep in ("failed", "always") and self.display and self.env:
            try:
                self.screenshot("failure")
            except Exception as e:  # noqa: BLE001 - a missing picture must not hide the failure
                errors.append(f"screenshot: {e}")
        for program in reversed(self._programs):
            _collect(errors, program.stop)
        for connection in self._connections:
            _collect(errors, connection.close)
        self._connections.clear()
        if self.x is not None:
            _collect(errors, self.x.close)
            self.x = None
        for daemon in reversed(self._daemons):
            _collect(errors, daemon.stop)
        if self.root is not None:
            if failed:
                self._print_logs()
            if keep == "always" or (failed and keep == "failed"):
                os.remove(self.path("owner"))
                print(f"e2e: session folder kept: {self.root}", file=sys.stderr)
            else:
                shutil.rmtree(self.root, ignore_errors=True)
            self.root = None
        if errors:
            message = "session clean-up failed: " + "; ".join(errors)
            if not failed:
                raise RuntimeError(message)
            print(f"e2e: {message}", file=sys.stderr)  # the test's own failure comes first

    def started_pids(self):
        """Pids of every process the session started (for checks of the clean-up)."""
        return [p.pid for p in self._daemons] + [p.pid for p in self._programs]

    def _print_logs(self, lines=20):
        logs = self.path("logs")
        for name in sorted(os.listdir(logs)) if os.path.isdir(logs) else []:
            if name.endswith(".png"):
                continue
            text = _read_text(os.path.join(logs, name)).splitlines()[-lines:]
            if text:
                print(f"--- e2e log {name} (last {len(text)} lines) ---", file=sys.stderr)
                print("\n".join(text), file=sys.stderr)


def _collect(errors, action):
    try:
        action()
    except Exception as e:  # noqa: BLE001 - clean up the rest, report at the end
        errors.append(f"{getattr(action, '__qualname__', action)}: {e}")


def _read_line(fd, timeout, what):
    """Reads one line from pipe `fd`, with a deadline."""
    deadline = Deadline(timeout)
    received = b""
    while not received.endswith(b"\n"):
        if deadline.expired:
            raise RuntimeError(f"timed out after {timeout} s waiting for {what}")
        ready, _, _ = select.select([fd], [], [], deadline.remaining())
        if ready:
            chunk = os.read(fd, 256)
            if not chunk:
                raise RuntimeError(f"pipe closed while waiting for {what}")
            received += chunk
    return received.decode().strip()
