#!/usr/bin/python3
"""Downloading and verifying a 100 MiB signed installer: the client's own path
beside curl fetching the same file plus `minisign -V` verifying it, in one
run, against the workspace stand-in on loopback inside the sandbox.

    bench/update/bench_update.py [--build DIR] [--size-mib 100] [--rounds 5]

DIR is an optimised build with benchmarks (default: build/bench, the "bench"
preset; configured here when it has no cache yet). The script builds the
driver `bench_update_download` there, makes a file of random bytes, signs it
with the build's development key (DIR/devkey/crewdesk.key), and measures in
the sandbox, alternating the two paths round by round:

  wall time   curl + minisign -V (one after the other) against the driver;
              target: the driver within 1.3 x of the pair;
  peak memory the driver's highest resident size over its idle size (after a
              first small request, as the client has asked its feed before it
              downloads); target: at most the file's size + 40 MiB.

It prints the medians and whether each target is met; the exit status is 0
either way unless a measurement could not be made.
"""

import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parents[1]
SANDBOX = SOURCE / "tools" / "sandbox" / "run-in-sandbox.sh"
APP = "https://crewdesk.test"
FILE_NAME = "installer.bin"
TIME_RATIO_TARGET = 1.3
MEMORY_ALLOWANCE_MIB = 40
MIB = 1024 * 1024


def run(argv, **kwargs):
    return subprocess.run(argv, check=True, **kwargs)


# --- outside the sandbox: build, make and sign the file, then go in ---------------------

def prepare(args):
    build = pathlib.Path(args.build).resolve()
    if not (build / "CMakeCache.txt").exists():
        run(["cmake", "-S", str(SOURCE), "-B", str(build), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
             "-DCREWDESK_BUILD_TESTS=OFF", "-DCREWDESK_BUILD_BENCHMARKS=ON"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", str(build), "--target", "bench_update_download"], stdout=subprocess.DEVNULL)
    key = build / "devkey" / "crewdesk.key"
    public = build / "devkey" / "crewdesk.pub"
    if not key.exists():
        sys.exit(f"bench_update: {key} is missing: the build must use its development key")

    work = pathlib.Path(tempfile.mkdtemp(prefix="crewdesk-bench-update-"))
    try:
        installer = work / FILE_NAME
        with open("/dev/urandom", "rb") as source, open(installer, "wb") as out:
            for _ in range(args.size_mib):
                out.write(source.read(MIB))
        signature = work / (FILE_NAME + ".minisig")
        run(["minisign", "-S", "-s", str(key), "-m", str(installer), "-x", str(signature), "-t", "bench"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        (work / "signature.b64").write_text(
            subprocess.run(["base64", "-w0", str(signature)], check=True, capture_output=True, text=True).stdout)
        state = work / "state.json"
        state.write_text(json.dumps({"files": {FILE_NAME: str(installer)}}))
        inside = [str(SANDBOX), "--state", str(state), "--", sys.executable, str(pathlib.Path(__file__).resolve()),
                  "--inside", str(work), "--driver", str(build / "bench" / "bench_update_download"),
                  "--public-key", str(public), "--rounds", str(args.rounds), "--size-mib", str(args.size_mib)]
        return subprocess.run(inside, check=False).returncode
    finally:
        run(["rm", "-rf", str(work)])


# --- inside the sandbox: measure -----------------------------------------------------------

def timed(argv):
    """(wall seconds, max resident KiB) of a command, by GNU time; its stdout."""
    done = subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", "/dev/stderr", *argv],
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)} failed ({done.returncode}): {done.stderr.strip()}")
    wall, rss = done.stderr.strip().splitlines()[-1].split()
    return float(wall), int(rss), done.stdout


def measure(args):
    work = pathlib.Path(args.inside)
    url = f"{APP}/updater/files/{FILE_NAME}"
    fetched = work / "fetched.bin"
    signature = work / (FILE_NAME + ".minisig")
    size = args.size_mib * MIB
    pair_wall, pair_rss, driver_wall, driver_growth, driver_total = [], [], [], [], []
    curl_walls, sign_walls, downloads, verifies, fresh = [], [], [], [], []
    for index in range(args.rounds):
        for which in (("pair", "driver") if index % 2 == 0 else ("driver", "pair")):
            if which == "pair":
                fetched.unlink(missing_ok=True)
                curl_wall, curl_rss, _ = timed(["curl", "-sS", "--fail", "-o", str(fetched), url])
                sign_wall, sign_rss, _ = timed(["minisign", "-V", "-q", "-p", args.public_key, "-m", str(fetched),
                                                "-x", str(signature)])
                pair_wall.append(curl_wall + sign_wall)
                curl_walls.append(curl_wall)
                sign_walls.append(sign_wall)
                pair_rss.append(max(curl_rss, sign_rss))
            else:
                wall, _rss, out = timed([args.driver, f"{APP}/api/health", url, str(work / "signature.b64")])
                figures = json.loads(out)
                if not figures["verified"] or figures["bytes"] != size:
                    raise RuntimeError(f"the driver did not verify the whole file: {figures}")
                driver_wall.append(figures["total_s"])
                downloads.append(figures["download_s"])
                verifies.append(figures["verify_s"])
                fresh.append(figures["fresh_memory_s"])
                driver_total.append(wall)
                driver_growth.append((figures["rss_peak_kib"] - figures["rss_idle_kib"]) / 1024)
    report(args, pair_wall, pair_rss, driver_wall, driver_total, driver_growth,
           (curl_walls, sign_walls, downloads, verifies, fresh))
    return 0


def report(args, pair_wall, pair_rss, driver_wall, driver_total, driver_growth, parts):
    median = statistics.median
    ratio = median(driver_wall) / median(pair_wall)
    allowance = args.size_mib + MEMORY_ALLOWANCE_MIB
    growth = median(driver_growth)
    print(f"Download and verification of a {args.size_mib} MiB signed installer over HTTPS on loopback "
          f"({args.rounds} rounds, medians)")
    print(f"  curl + minisign -V        wall {median(pair_wall):7.3f} s   peak RSS {median(pair_rss) / 1024:7.1f} MiB "
          f"(the larger of the two)")
    print(f"  client path (driver)      wall {median(driver_wall):7.3f} s   "
          f"(whole process {median(driver_total):.3f} s, with its start and the warm-up request)")
    curl_walls, sign_walls, downloads, verifies, fresh = (median(p) for p in parts)
    print(f"    of which                download {curl_walls:.3f} s + verify {sign_walls:.3f} s (pair), "
          f"download {downloads:.3f} s + verify {verifies:.3f} s (client path)")
    print(f"    fresh memory            writing {args.size_mib} MiB into untouched memory takes {fresh:.3f} s here "
          "(the in-memory download pays it; curl writing a file does not)")
    print(f"  wall time ratio           {ratio:.2f} x   target <= {TIME_RATIO_TARGET} x   "
          f"{'met' if ratio <= TIME_RATIO_TARGET else 'NOT met'}")
    print(f"  memory over idle          {growth:7.1f} MiB   target <= {allowance} MiB (file + {MEMORY_ALLOWANCE_MIB})   "
          f"{'met' if growth <= allowance else 'NOT met'}")
    print("  per round: pair " + " ".join(f"{w:.3f}" for w in pair_wall) +
          " | driver " + " ".join(f"{w:.3f}" for w in driver_wall) +
          " | growth MiB " + " ".join(f"{g:.0f}" for g in driver_growth))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(SOURCE / "build" / "bench"))
    parser.add_argument("--size-mib", type=int, default=100)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--inside", help=argparse.SUPPRESS)
    parser.add_argument("--driver", help=argparse.SUPPRESS)
    parser.add_argument("--public-key", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.inside:
        return measure(args)
    return prepare(args)


if __name__ == "__main__":
    sys.exit(main())
