#!/usr/bin/python3
"""The README's first command, scripts/run.sh, as a new user without a desktop
session meets it: it builds the client, starts it against the stand-in on a
private X server and writes screenshots of that server. Started for a bounded
time, it must say where its first screenshot is, and a screenshot must show
the main window with the stand-in's application page."""

import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from harness import images  # noqa: E402

# The first run on a fresh machine builds the client in the default preset.
BUILT_S = 1500
FIRST_SCREENSHOT_S = 60
APPLICATION_SHOWN_S = 120
STOP_S = 30

# The application page's background (the stand-in's and the start page's
# colour token). The start window is 460 × 520; more pixels of that colour
# than the start window holds means a larger window shows a page of the
# stand-in: the main window after the hand-over.
PAGE_BACKGROUND = "#f5f8fc"
START_WINDOW_PIXELS = 460 * 520


def pixels_of_colour(path, colour):
    out = subprocess.run(
        ["convert", str(path), "-alpha", "off", "-fill", "black", "+opaque", colour,
         "-fill", "white", "-opaque", colour, "-format", "%[fx:mean*w*h]", "info:"],
        capture_output=True, text=True, timeout=30, check=True).stdout
    return round(float(out))


class Lines:
    """Collects a pipe's lines on a thread of its own, so that the test can
    wait for one line without blocking on the pipe."""

    def __init__(self, pipe):
        self.lines = []
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._read, args=(pipe,), daemon=True)
        self._thread.start()

    def _read(self, pipe):
        for line in pipe:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def join(self):
        self._thread.join(timeout=10)

    def matching(self, text):
        with self._lock:
            return [line for line in self.lines if text in line]

    def all(self):
        with self._lock:
            return "\n".join(self.lines)


class RunCommand(unittest.TestCase):
    def test_without_a_desktop_the_screenshot_shows_the_application(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        with tempfile.TemporaryDirectory(prefix="crewdesk-run-") as demo:
            env["CREWDESK_DEMO_DIR"] = demo
            shot = Path(demo) / "screen.png"
            run = subprocess.Popen([str(ROOT / "scripts" / "run.sh")], cwd=ROOT, env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                   start_new_session=True)
            out = Lines(run.stdout)
            try:
                for line, seconds in (("no desktop session", BUILT_S),
                                      ("the first screenshot is in", FIRST_SCREENSHOT_S)):
                    deadline = time.monotonic() + seconds
                    while not out.matching(line):
                        self.assertIsNone(run.poll(), f"run.sh ended early:\n{out.all()}")
                        self.assertLess(time.monotonic(), deadline, f"no line '{line}':\n{out.all()}")
                        time.sleep(0.5)
                self.assertTrue(shot.is_file())
                self.assertEqual(len(out.matching("the first screenshot is in")), 1)
                self.assertIn(str(shot), out.matching("the first screenshot is in")[0])

                deadline = time.monotonic() + APPLICATION_SHOWN_S
                seen = []
                while True:
                    copy = Path(demo) / "checked.png"
                    copy.write_bytes(shot.read_bytes())
                    self.assertEqual(copy.read_bytes()[:8], images.PNG_SIGNATURE)
                    background = pixels_of_colour(copy, PAGE_BACKGROUND)
                    seen.append(background)
                    if background > START_WINDOW_PIXELS and not images.is_flat(copy):
                        break
                    self.assertIsNone(run.poll(), f"run.sh ended early:\n{out.all()}")
                    self.assertLess(time.monotonic(), deadline,
                                    f"the application never showed; page pixels seen: {seen}\n{out.all()}")
                    time.sleep(3)
                self.assertEqual(images.image_size(copy), (1280, 800))
                self.assertEqual(out.matching("no screenshot"), [])
            finally:
                if run.poll() is None:
                    os.killpg(run.pid, signal.SIGINT)  # what Ctrl+C sends
                try:
                    run.wait(timeout=STOP_S)
                except subprocess.TimeoutExpired:
                    os.killpg(run.pid, signal.SIGKILL)
                    run.wait()
                    self.fail("run.sh did not stop on Ctrl+C")
                out.join()
                run.stdout.close()


if __name__ == "__main__":
    unittest.main()
