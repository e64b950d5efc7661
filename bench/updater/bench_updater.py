#!/usr/bin/python3
"""The updater's whole path to a ready installer — download, verification,
the file put into its private folder and made executable — for installers of
100 and 400 MiB signed prehashed, beside `curl` fetching the same file plus
`minisign -V` verifying it, in one run, against the workspace stand-in on
loopback inside the sandbox.

    bench/updater/bench_updater.py [--build DIR] [--sizes-mib 100 400] [--rounds 3]

DIR is an optimised build with benchmarks (default: build/bench, the "bench"
preset; configured here when it has no cache yet). The script builds the
driver `bench_updater_ontvangst` there (it calls the updater's
`ontvang_installer`, the same function the client's installation calls before
it starts the installer), makes each file ("#!/bin/sh" and random bytes, so
that it is an installer the Linux updater accepts), signs it with the build's
development key (DIR/devkey/crewdesk.key; minisign signs prehashed by
default), and measures, alternating the two paths round by round:

  wall time   curl + minisign -V (one after the other) against the driver's
              time from the request to the ready file; target: <= 1.1 x;
  peak memory the driver's highest resident size over its idle size (after a
              first small request, as the client has asked its feed before it
              downloads); target: <= 48 MiB, whatever the installer's size.

It prints the medians and whether each target is met; the exit status is 0
either way unless a measurement could not be made.
"""

import argparse
import json
import pathlib
import statistics
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "update"))
sys.dont_write_bytecode = True

from bench_update import APP, SANDBOX, SOURCE, MIB, run, timed  # noqa: E402  (the shared plumbing)

TIME_RATIO_TARGET = 1.1
MEMORY_TARGET_MIB = 48
DRIVER = "bench_updater_ontvangst"


def file_name(size_mib):
    return f"installer-{size_mib}.run"


# --- outside the sandbox: build, make and sign the files, then go in ----------------------

def prepare(args):
    build = pathlib.Path(args.build).resolve()
    if not (build / "CMakeCache.txt").exists():
        run(["cmake", "-S", str(SOURCE), "-B", str(build), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
             "-DCREWDESK_BUILD_TESTS=OFF", "-DCREWDESK_BUILD_BENCHMARKS=ON"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", str(build), "--target", DRIVER], stdout=subprocess.DEVNULL)
    key = build / "devkey" / "crewdesk.key"
    public = build / "devkey" / "crewdesk.pub"
    if not key.exists():
        sys.exit(f"bench_updater: {key} is missing: the build must use its development key")

    work = pathlib.Path(tempfile.mkdtemp(prefix="crewdesk-bench-updater-"))
    try:
        files = {}
        for size_mib in args.sizes_mib:
            name = file_name(size_mib)
            installer = work / name
            with open("/dev/urandom", "rb") as source, open(installer, "wb") as out:
                head = b"#!/bin/sh\nexit 0\n"
                out.write(head)
                out.write(source.read(MIB - len(head)))
                for _ in range(size_mib - 1):
                    out.write(source.read(MIB))
            signature = work / (name + ".minisig")
            run(["minisign", "-S", "-s", str(key), "-m", str(installer), "-x", str(signature), "-t", "bench"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
            (work / (name + ".b64")).write_text(
                subprocess.run(["base64", "-w0", str(signature)], check=True, capture_output=True, text=True).stdout)
            files[name] = str(installer)
        state = work / "state.json"
        state.write_text(json.dumps({"files": files}))
        inside = [str(SANDBOX), "--state", str(state), "--", sys.executable, str(pathlib.Path(__file__).resolve()),
                  "--inside", str(work), "--driver", str(build / "bench" / DRIVER), "--public-key", str(public),
                  "--rounds", str(args.rounds), "--sizes-mib", *map(str, args.sizes_mib)]
        return subprocess.run(inside, check=False).returncode
    finally:
        run(["rm", "-rf", str(work)])


# --- inside the sandbox: measure -----------------------------------------------------------

def measure_size(args, size_mib):
    work = pathlib.Path(args.inside)
    name = file_name(size_mib)
    url = f"{APP}/updater/files/{name}"
    fetched = work / "fetched.bin"
    signature = work / (name + ".minisig")
    size = size_mib * MIB
    pair, curl_only, driver, growth = [], [], [], []
    for index in range(args.rounds):
        for which in (("pair", "driver") if index % 2 == 0 else ("driver", "pair")):
            if which == "pair":
                fetched.unlink(missing_ok=True)
                curl_wall, _, _ = timed(["curl", "-sS", "--fail", "-o", str(fetched), url])
                sign_wall, _, _ = timed(["minisign", "-V", "-q", "-p", args.public_key, "-m", str(fetched),
                                         "-x", str(signature)])
                pair.append(curl_wall + sign_wall)
                curl_only.append(curl_wall)
            else:
                _, _, out = timed([args.driver, f"{APP}/api/health", url, str(work / (name + ".b64"))])
                figures = json.loads(out)
                if not figures["ready"] or figures["bytes"] != size or figures["mode"] != "700":
                    raise RuntimeError(f"the driver did not make the whole file ready: {figures}")
                driver.append(figures["total_s"])
                growth.append((figures["rss_peak_kib"] - figures["rss_idle_kib"]) / 1024)
    fetched.unlink(missing_ok=True)
    median = statistics.median
    ratio = median(driver) / median(pair)
    print(f"Installer of {size_mib} MiB, signed prehashed, over HTTPS on loopback ({args.rounds} rounds, medians)")
    print(f"  curl + minisign -V        wall {median(pair):7.3f} s   (curl alone {median(curl_only):.3f} s)")
    print(f"  updater (driver)          wall {median(driver):7.3f} s   from the request to the executable file")
    print(f"  wall time ratio           {ratio:5.2f} x   target <= {TIME_RATIO_TARGET} x   "
          f"{'met' if ratio <= TIME_RATIO_TARGET else 'NOT met'}")
    print(f"  peak memory over idle     {median(growth):5.1f} MiB   target <= {MEMORY_TARGET_MIB} MiB   "
          f"{'met' if median(growth) <= MEMORY_TARGET_MIB else 'NOT met'}")
    print("  per round: pair " + " ".join(f"{w:.3f}" for w in pair) +
          " | driver " + " ".join(f"{w:.3f}" for w in driver) +
          " | growth MiB " + " ".join(f"{g:.1f}" for g in growth))


def measure(args):
    for size_mib in args.sizes_mib:
        measure_size(args, size_mib)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(SOURCE / "build" / "bench"))
    parser.add_argument("--sizes-mib", type=int, nargs="+", default=[100, 400])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--inside", help=argparse.SUPPRESS)
    parser.add_argument("--driver", help=argparse.SUPPRESS)
    parser.add_argument("--public-key", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.inside:
        return measure(args)
    return prepare(args)


if __name__ == "__main__":
    sys.exit(main())
