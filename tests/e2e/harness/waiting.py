"""Waiting on conditions with deadlines: the only way an end-to-end test waits."""

import time


class WaitTimeout(AssertionError):
    """A condition did not come true in time. An AssertionError, so that a test
    that waits in vain is reported as a failure, not as an error."""


class Deadline:
    """A point in time, counted on the monotonic clock."""

    def __init__(self, seconds):
        self.seconds = seconds
        self._end = time.monotonic() + seconds

    def remaining(self):
        return max(0.0, self._end - time.monotonic())

    @property
    def expired(self):
        return time.monotonic() >= self._end


def wait_until(condition, timeout, interval=0.05, what=None, ignore=()):
    """Calls `condition()` until it returns something true, and returns that.

    Raises WaitTimeout after `timeout` seconds; the message names `what` (or the
    condition) and the last value or exception seen. Exceptions of the types in
    `ignore` count as "not yet" (a D-Bus name that is still starting, a window
    that vanished between two calls)."""
    deadline = Deadline(timeout)
    last = None
    while True:
        try:
            value = condition()
            if value:
                return value
            last = repr(value)
        except ignore as e:  # noqa: PERF203 - retrying is the point
            last = f"{type(e).__name__}: {e}"
        if deadline.expired:
            name = what or getattr(condition, "__name__", "a condition")
            raise WaitTimeout(f"timed out after {timeout} s waiting for {name} (last: {last})")
        time.sleep(min(interval, max(deadline.remaining(), 0.001)))
