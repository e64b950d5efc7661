#!/usr/bin/python3
"""Runs groups of start-page tests in WebKitGTK, each run in a desktop session
of its own (the end-to-end harness's: Xvfb, a private session bus, the
accessibility bridge off).

    /usr/bin/python3 run_page_tests.py --page shell/index.html test_taal [test_...]

A group is a test module of this folder (or module.Class / module.Class.test).
The tests load the page in this very process through GObject bindings, so the
runner starts itself again inside the session, where the display and the bus
are set before GTK is loaded. Everything the session starts ends with it, and
dies with the runner if the runner is killed.
"""

import argparse
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

from harness import Session, WaitTimeout  # noqa: E402


def run_outer(args):
    with Session(notifications=False) as s:
        tests = s.launch([sys.executable, os.path.abspath(__file__), "--inner", "--page", args.page, *args.groups],
                         name="page-tests")
        try:
            code = tests.wait(args.timeout)
        except WaitTimeout:
            print(f"page tests: no result within {args.timeout} s", file=sys.stderr)
            code = 1
        sys.stdout.write(tests.stdout())
        sys.stderr.write(tests.stderr())
        return code


def run_inner(args):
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
