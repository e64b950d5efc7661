#!/usr/bin/python3
"""Runs the platform contract on the GTK backend in a desktop session of the
end-to-end harness (Xvfb, openbox, a private session bus with the notification
recorder), each case in a process of its own: a case builds a GtkApplication,
which a process does once.

    /usr/bin/python3 run_contract_gtk.py path/to/contract_gtk [--gtest_filter=PATTERN]
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

from harness import Session, WaitTimeout  # noqa: E402

CASE_TIMEOUT_S = 120


def list_cases(session, binary, pattern):
    lister = session.launch([binary, "--gtest_list_tests", f"--gtest_filter={pattern}"], name="list")
    if lister.wait(60) != 0:
        raise RuntimeError(f"{binary} could not list its cases:\n{lister.stderr()}")
    cases, suite = [], None
    for line in lister.stdout().splitlines():
        if not line.strip() or line.startswith("Running main()"):
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        else:
            cases.append(suite + line.split("#")[0].strip())
    return cases


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary")
    parser.add_argument("--gtest_filter", default="*")
    args = parser.parse_args()
    sys.dont_write_bytecode = True

    failed = []
    with Session(window_manager=True, notifications=True) as s:
        cases = list_cases(s, os.path.abspath(args.binary), args.gtest_filter)
        if not cases:
            print("contract: no cases match", args.gtest_filter, file=sys.stderr)
            return 1
        for number, case in enumerate(cases, 1):
            run = s.launch([os.path.abspath(args.binary), f"--gtest_filter={case}"], name=f"case-{number}",
                           extra_env={"NO_AT_BRIDGE": "1"})
            try:
                code = run.wait(CASE_TIMEOUT_S)
            except WaitTimeout:
                run.stop()
                code = None
            verdict = "ok" if code == 0 else ("no end within %d s" % CASE_TIMEOUT_S if code is None else f"failed ({code})")
            print(f"[{number}/{len(cases)}] {case}: {verdict}", flush=True)
            if code != 0:
                failed.append(case)
                sys.stdout.write(run.stdout())
                sys.stdout.write(run.stderr())
    if failed:
        print("contract: failed on GTK:\n  " + "\n  ".join(failed))
        return 1
    print(f"contract: all {len(cases)} cases passed on GTK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
