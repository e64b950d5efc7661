#!/usr/bin/python3
"""tools/sandbox/run-in-sandbox.sh seen from outside: exit status, the
caller's files, and that nothing it started outlives it."""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import uuid
from pathlib import Path

LAUNCHER = Path(__file__).resolve().parents[2] / "tools" / "sandbox" / "run-in-sandbox.sh"
HEALTH = "https://crewdesk.test/api/health"


def launch(*command, options=(), prefix=(), timeout=60):
    return subprocess.run([*prefix, str(LAUNCHER), *options, "--", *command],
                          capture_output=True, text=True, timeout=timeout)


def processes_mentioning(text):
    found = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit() and int(entry.name) != os.getpid():
            try:
                if text.encode() in (entry / "cmdline").read_bytes():
                    found.append(int(entry.name))
            except OSError:
                pass
    return found


def wait_until(condition, seconds=15):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def leaving_behind(token):
    """A command that starts a background process marked with token and prints the sandbox folder."""
    return ["bash", "-c", f'echo "$STANDIN_DIR"; (exec -a {token} sleep 300) & exec sleep 300']


class Launcher(unittest.TestCase):
    def test_the_command_status_comes_back(self):
        for code in (0, 3):
            with self.subTest(code=code):
                self.assertEqual(launch("sh", "-c", f"exit {code}").returncode, code)

    def test_a_wrong_call_is_125(self):
        for arguments in ([str(LAUNCHER)], [str(LAUNCHER), "--nonsense", "--", "true"], [str(LAUNCHER), "--"]):
            with self.subTest(arguments=arguments):
                self.assertEqual(subprocess.run(arguments, capture_output=True).returncode, 125)

    def test_the_callers_state_and_log_files_are_used(self):
        with tempfile.TemporaryDirectory() as folder:
            state, log = Path(folder, "state.json"), Path(folder, "requests.jsonl")
            state.write_text(json.dumps({"health": 503}))
            run = launch("curl", "-sS", "-o", "/dev/null", "-w", "%{http_code}", HEALTH,
                         options=("--state", str(state), "--log", str(log)))
            self.assertEqual(run.stdout, "503", run.stderr)
            self.assertEqual([json.loads(line)["path"] for line in log.read_text().splitlines()], ["/api/health"])

    def test_nothing_outlives_a_finished_sandbox(self):
        token = "crewdesk-leak-" + uuid.uuid4().hex
        run = launch("bash", "-c", f'echo "$STANDIN_DIR"; (exec -a {token} sleep 300) &')
        folder = run.stdout.strip()
        self.assertTrue(folder.startswith("/"), run.stderr)
        self.assertFalse(Path(folder).exists(), "the sandbox folder stays behind")
        self.assertTrue(wait_until(lambda: not processes_mentioning(token) and not processes_mentioning(folder)))

    def test_a_killed_launcher_leaves_no_process_behind(self):
        for signum in (signal.SIGTERM, signal.SIGKILL):
            with self.subTest(signal=signum.name):
                token = "crewdesk-leak-" + uuid.uuid4().hex
                launcher = subprocess.Popen([str(LAUNCHER), "--", *leaving_behind(token)],
                                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
                folder = launcher.stdout.readline().strip()
                try:
                    self.assertTrue(processes_mentioning(folder), "the stand-in is not running")
                    launcher.send_signal(signum)
                    launcher.wait(timeout=30)
                    self.assertTrue(wait_until(lambda: not processes_mentioning(token)
                                               and not processes_mentioning(folder)),
                                    "processes of the sandbox outlive the launcher")
                    if signum == signal.SIGTERM:
                        self.assertFalse(Path(folder).exists())
                finally:
                    launcher.kill()
                    launcher.stdout.close()
                    shutil.rmtree(folder, ignore_errors=True)    # a SIGKILLed launcher cannot tidy up

    def test_an_ordinary_user_gets_the_same_sandbox(self):
        if os.geteuid() != 0 or not shutil.which("setpriv"):
            self.skipTest("needs root to become an ordinary user")
        nobody = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
                  "env", "HOME=/tmp", "TMPDIR=/tmp")
        run = launch("sh", "-c", f"id -u; curl -sS {HEALTH}", prefix=nobody)
        self.assertEqual((run.returncode, run.stdout), (0, '65534\n{"ok":true}'), run.stderr)

    def test_a_private_display_and_session_bus(self):
        tools = ("Xvfb", "xdpyinfo", "dbus-daemon", "dbus-send")
        if not all(shutil.which(tool) for tool in tools):
            self.skipTest("needs " + ", ".join(tools))
        # While the sandbox runs, its X server's socket file must not be the one in the
        # machine's /tmp/.X11-unix: there it would take the place of another server's.
        script = ('socket=/tmp/.X11-unix/X${DISPLAY#:}; xdpyinfo >/dev/null && '
                  'dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId '
                  '>/dev/null && echo "$socket $(stat -c %i "$socket")" && read -r _')
        launcher = subprocess.Popen([str(LAUNCHER), "--xvfb", "--dbus", "--", "sh", "-c", script],
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            socket, _, inode = launcher.stdout.readline().strip().partition(" ")
            self.assertTrue(inode, launcher.stderr.read() if launcher.poll() is not None else "no display")
            outside = Path(socket)
            self.assertFalse(outside.exists() and str(outside.stat().st_ino) == inode,
                             "the sandbox's X socket is in the machine's /tmp/.X11-unix")
            launcher.stdin.write("\n")
            launcher.stdin.close()
            self.assertEqual(launcher.wait(timeout=30), 0)
        finally:
            launcher.kill()
            launcher.stdout.close()
            launcher.stderr.close()

if __name__ == "__main__":
    unittest.main()
