"""Processes the harness starts, and how it ends exactly those.

Every child leads a process group of its own, so that what it starts in turn
(a web process, a service the bus activates) can be ended with it, and nothing
else on the machine is touched. Its exit is observed without reaping it
(waitid with WNOWAIT): as long as the harness has not reaped the leader, its
pid, and therefore its group id, cannot be handed to another process, so
signalling the group at clean-up can only reach what this harness started.
Children are also told to die with the test process (PR_SET_PDEATHSIG), for
the case that the test process is killed before it can clean up.
"""

import ctypes
import os
import signal
import subprocess

from .waiting import wait_until

PR_SET_PDEATHSIG = 1
STOP_GRACE_S = 5.0


def _die_with_parent(parent_pid):
    def before_exec():
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
        if os.getppid() != parent_pid:  # the parent died before the line above
            os._exit(1)
    return before_exec


def _group_members(pgid):
    """Pids of live (not zombie) processes in process group `pgid`."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name sits in parentheses and may hold anything; the
        # fields after its closing parenthesis are: state ppid pgrp ...
        fields = stat[stat.rfind(b")") + 2:].split()
        if len(fields) >= 3 and int(fields[2]) == pgid and fields[0] != b"Z":
            members.append(int(entry))
    return members


class ChildProcess:
    """One process the harness started, leader of its own process group."""

    def __init__(self, name, argv, env, stdout, stderr, cwd=None, pass_fds=()):
        self.name = name
        self.argv = list(argv)
        self._popen = subprocess.Popen(
            self.argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
            pass_fds=pass_fds, start_new_session=True, preexec_fn=_die_with_parent(os.getpid()))
        self.pid = self._popen.pid
        self._exit_code = None
        self._reaped = False

    def exit_code(self):
        """The exit code once the process has ended (minus the signal number if
        a signal ended it), else None. Does not block and does not reap."""
        if self._exit_code is None and not self._reaped:
            info = os.waitid(os.P_PID, self.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT)
            if info is not None and info.si_pid == self.pid:
                if info.si_code == os.CLD_EXITED:
                    self._exit_code = info.si_status
                else:
                    self._exit_code = -info.si_status
        return self._exit_code

    @property
    def running(self):
        return self.exit_code() is None

    def wait(self, timeout):
        """Waits for the process to end and returns its exit code; raises
        WaitTimeout if it is still running after `timeout` seconds."""
        wait_until(lambda: self.exit_code() is not None, timeout, interval=0.02,
                   what=f"{self.name} (pid {self.pid}) to exit")
        return self._exit_code

    def signal(self, signum):
        """Sends `signum` to the process alone (not its group)."""
        if self.running:
            os.kill(self.pid, signum)

    def stop(self, grace=STOP_GRACE_S):
        """Ends the process and everything left in its group: SIGTERM, then
        SIGKILL after `grace` seconds. Returns the exit code. Safe to call twice."""
        if self._reaped:
            return self._exit_code
        self._signal_group(signal.SIGTERM)
        try:
            wait_until(lambda: not self.running and not self._others_in_group(), grace, interval=0.02)
        except AssertionError:
            self._signal_group(signal.SIGKILL)
            wait_until(lambda: not self.running and not self._others_in_group(), grace, interval=0.02,
                       what=f"{self.name} (pid {self.pid}) to die after SIGKILL")
        code = self.exit_code()
        self._popen.wait()  # reap; the pid may be reused from here on
        self._reaped = True
        return code

    def _others_in_group(self):
        return [pid for pid in _group_members(self.pid) if pid != self.pid]

    def _signal_group(self, signum):
        try:
            os.killpg(self.pid, signum)
        except ProcessLookupError:
            pass
