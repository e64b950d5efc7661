#!/usr/bin/python3
"""The update check at start: a newer version on the feed is downloaded,
verified with the build's key and handed to its installer, and the program
ends; an installer that does not verify is never run, and the main window
appears instead.

Runs inside tools/sandbox/run-in-sandbox.sh with /usr/bin/python3 (see
CMakeLists.txt).
"""

import os
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

import crewdesk_e2e  # noqa: E402
import e2e_update_helpers as h  # noqa: E402
from harness import images, wait_until  # noqa: E402

ARGS = ["--een", "twee drie"]
DOWNLOAD_DELAY_S = 12  # below the download's 30-second stall limit


class StartCheck(h.UpdateTestCase):
    def assert_handed_over(self, program, args, base=None):
        """The program ended with 0 after starting the installer once, detached,
        from a private folder, with the hand-over arguments and its own."""
        self.assertEqual(program.wait(h.EXIT_TIMEOUT_S), 0, program.stderr()[-2000:])
        run = self.installers.wait_for_run()
        self.assertEqual(len(self.installers.runs()), 1)
        self.assertEqual(run.args, h.HANDOVER_ARGS + args)
        # Started by the program itself; a detached installer may find it
        # already gone (and init its parent) by the time its shell looks.
        self.assertIn(run.parent, (program.pid, 1))
        folder = os.path.dirname(run.path)
        self.assertEqual(os.path.dirname(folder), base or self.session.runtime_dir)
        self.assertRegex(os.path.basename(folder), r"^crewdesk-update-")
        self.assertEqual(run.modes, ["700", "700"], "installer and its folder are the user's alone")
        self.assertEqual(run.session_id, run.pid, "the installer leads a session of its own")
        wait_until(run.new_version, h.STEP_TIMEOUT_S, what="the new version to start")
        self.assertEqual(run.new_version(), "started")
        return run

    def assert_nothing_run(self, program, folders_before):
        """The main window is shown, the client runs on, no installer ran and
        none was written, and nothing was shown."""
        h.wait_for_handover(self.session, program)
        program.assert_running()
        self.assertEqual(self.installers.runs(), [])
        self.assertEqual(h.update_folders(self.session), folders_before)
        self.assertEqual(h.summaries(self.session), [])

    def test_newer_version_is_installed_and_the_start_page_says_so(self):
        document = h.publish(self.installers.script())
        name = h.file_name(document)
        # A slow download keeps the start window up with its updating text.
        h.set_file(name, dict(h.file_answer(name), delay_s=DOWNLOAD_DELAY_S))

        program = h.start(self.session, args=ARGS)
        start = h.wait_for_window(self.session, "start", program)
        wait_until(lambda: self.file_requests(), h.START_TIMEOUT_S, what="the installer's download")

        # "Verbinding maken met uw werkomgeving…" wraps into lines narrower than
        # the page's title; "Nieuwe versie 1.4.2 wordt geïnstalleerd. Het
        # programma start zo vanzelf opnieuw." into lines far wider.
        def updating_text():
            shot = h.window_shot(self.session, start, "updating")
            title, *below = h.text_lines(shot) or [0]
            return shot if below and max(below) > 1.3 * title else None
        updating = wait_until(updating_text, DOWNLOAD_DELAY_S, interval=0.3,
                              what="the start page to show the updating text (lines wider than its title)")
        self.assertFalse(images.is_flat(updating))
        self.assertEqual(h.client_windows(self.session, program, "main"), [], "the main window stays hidden")

        self.assert_handed_over(program, ARGS)
        feeds, files = self.feed_requests(), self.file_requests()
        self.assertEqual(len(feeds), 1)
        self.assertEqual(feeds[0]["headers"].get("accept"), "application/json")
        self.assertEqual(feeds[0]["headers"].get("user-agent"), "pelmora-crewdesk/1.4.1")
        self.assertEqual([f["path"] for f in files], [h.FILES_PATH + name])
        self.assertEqual(files[0]["headers"].get("accept"), "application/octet-stream")
        self.assertEqual(h.summaries(self.session), [], "the start path shows no notification")

    def test_version_written_with_a_leading_v_is_newer(self):
        document = h.publish(self.installers.script(), version="v1.4.2")
        self.assertEqual(document["version"], "v1.4.2")
        program = h.start(self.session)
        self.assert_handed_over(program, [])

    def test_a_runtime_folder_unfit_for_programs_is_passed_over(self):
        # Another user could swap what is written where others may write; a
        # folder mounted noexec cannot start the installer. Either way the
        # installer goes into a private folder in the user's cache instead
        # (the temporary folder, the next place to look, is made as unfit).
        cache = os.path.join(self.session.cache_home, "com.pelmora.crewdesk", "updates")
        for name in ("writable by all", "mounted noexec"):
            with self.subTest(name):
                runtime = self.session.path(f"runtime-{len(name)}-{name[0]}")
                os.mkdir(runtime, 0o700)
                if name == "writable by all":
                    os.chmod(runtime, 0o1777)
                else:
                    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "noexec,mode=0700", "tmpfs", runtime],
                                             capture_output=True, text=True, check=False)
                    if mounted.returncode != 0:
                        self.skipTest(f"no tmpfs can be mounted here: {mounted.stderr.strip()}")
                    self.addCleanup(subprocess.run, ["umount", "--lazy", runtime], check=False)
                before = len(self.installers.runs())
                h.publish(self.installers.script())
                program = crewdesk_e2e.start_client(self.session, extra_env={"XDG_RUNTIME_DIR": runtime, "TMPDIR": runtime},
                                                    name=f"crewdesk-{len(name)}")
                self.assertEqual(program.wait(h.EXIT_TIMEOUT_S), 0, program.stderr()[-2000:])
                run = wait_until(lambda: self.installers.runs()[before:], h.STEP_TIMEOUT_S,
                                 what="the installer to run")[0]
                self.assertEqual(os.path.dirname(os.path.dirname(run.path)), cache)
                self.assertEqual(run.modes, ["700", "700"])
                self.assertEqual([n for n in os.listdir(runtime) if n.startswith("crewdesk-update-")], [])

    def test_installer_signed_with_another_key_is_never_run(self):
        _public, other = h.make_key_pair(self.session.tmp_dir)
        h.publish(self.installers.script(), key=other)
        folders = h.update_folders(self.session)
        program = h.start(self.session, args=ARGS)
        self.assert_nothing_run(program, folders)
        self.assertEqual(len(self.file_requests()), 1, "it was downloaded, and refused")

    def test_a_genuine_old_installer_offered_as_a_newer_version_is_never_run(self):
        # Signed with the build's key for 1.4.0; only the feed's unsigned version lies.
        h.publish(self.installers.script(), version="9.9.9", signed_version="1.4.0")
        folders = h.update_folders(self.session)
        program = h.start(self.session, args=ARGS)
        self.assert_nothing_run(program, folders)
        self.assertEqual(len(self.file_requests()), 1, "it was downloaded, and refused")

    def test_a_signature_that_names_no_version_is_accepted_as_before(self):
        h.publish(self.installers.script(), version="1.4.2", signed_version="")
        program = h.start(self.session)
        self.assert_handed_over(program, [])

    def test_installer_changed_after_signing_is_never_run(self):
        script = self.installers.script()
        h.publish(script)
        with open(script, "a", encoding="utf-8") as f:
            f.write("# changed after signing\n")
        folders = h.update_folders(self.session)
        program = h.start(self.session, args=ARGS)
        self.assert_nothing_run(program, folders)
        self.assertEqual(len(self.file_requests()), 1, "it was downloaded, and refused")


if __name__ == "__main__":
    started = time.monotonic()
    try:
        unittest.main(verbosity=2)
    finally:
        print(f"e2e_update_start: {time.monotonic() - started:.1f} s", file=sys.stderr)
