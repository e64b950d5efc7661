#!/usr/bin/python3
"""Publishes a release for Linux from a release build tree: makes the per-user
installer, signs it, writes the update feed, and checks both the way the
client will take them before it reports success.

    publiceer.py --build BUILD_DIR --secret-key KEY [--out DIR] [--base-url URL]
                 [--notes TEXT | --notes-file FILE] [--fallback]

- The installer: BUILD_DIR's program and files, `cmake --install`ed and packed
  into OUT/crewdesk-VERSION-linux-x86_64.run (see maak_installer.py).
- The signature: minisign, prehashed, with the trusted comment
  "version:VERSION file:NAME"; the client refuses the file when the feed
  offers it as any other version. A password-protected key asks for its
  password on the terminal.
- The feed: OUT/latest.json with version, notes, pub_date (now) and
  platforms["linux-x86_64-run"] (and, with --fallback, the same entry under
  "linux-x86_64"), pointing to BASE_URL/NAME (default
  https://HOST/updater/files, HOST being the build's CREWDESK_HOST).
- The check: the build's crewdesk-feedcontrole reads the feed with the
  client's own reader, verifies the installer with the key compiled into the
  build, and checks the signed version. latest.json appears only when the
  check passed.

Upload the installer to BASE_URL/NAME first, then latest.json to
https://HOST/updater/linux-x86_64/latest.json.
"""

import argparse
import base64
import datetime
import json
import os
import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.dont_write_bytecode = True

from maak_installer import Fout, maak_installer  # noqa: E402

PLATFORM_KEY = "linux-x86_64-run"
FALLBACK_KEY = "linux-x86_64"


def cache_value(build_dir, name):
    text = (Path(build_dir) / "CMakeCache.txt").read_text(encoding="utf-8")
    found = re.search(rf"^{name}:[A-Z]+=(.*)$", text, re.MULTILINE)
    if not found:
        raise Fout(f"the build has no {name}")
    return found.group(1)


def sign(installer, secret_key, version):
    signature = Path(str(installer) + ".minisig")
    signature.unlink(missing_ok=True)
    comment = f"version:{version} file:{installer.name}"
    # Prehashed is minisign's default (no -l).
    result = subprocess.run(["minisign", "-S", "-s", str(secret_key), "-m", str(installer), "-x", str(signature),
                             "-t", comment], stdout=subprocess.DEVNULL, check=False)
    if result.returncode != 0 or not signature.is_file():
        raise Fout(f"minisign could not sign {installer} with {secret_key}")
    return signature


def publiceer(build_dir, secret_key, out_dir, base_url=None, notes=None, fallback=False, now=None):
    build_dir = Path(build_dir).resolve()
    out_dir = Path(out_dir).resolve()
    checker = build_dir / "tools" / "release" / "crewdesk-feedcontrole"
    if not os.access(checker, os.X_OK):
        raise Fout(f"{checker} is not built: build the release tree first (cmake --build {build_dir})")
    version = cache_value(build_dir, "CREWDESK_VERSION")
    if base_url is None:
        base_url = f"https://{cache_value(build_dir, 'CREWDESK_HOST')}/updater/files"
    base_url = base_url.rstrip("/")
    if not base_url.startswith("https://"):
        raise Fout(f"the download address must be https: {base_url}")

    out_dir.mkdir(parents=True, exist_ok=True)
    installer, version, _app_id = maak_installer(build_dir, out_dir / f"crewdesk-{version}-linux-x86_64.run")
    signature = sign(installer, secret_key, version)
    entry = {"url": f"{base_url}/{installer.name}",
             "signature": base64.b64encode(signature.read_bytes()).decode("ascii")}
    when = (now or datetime.datetime.now(datetime.timezone.utc)).strftime("%Y-%m-%dT%H:%M:%SZ")
    document = {
        "version": version,
        "notes": notes if notes is not None else f"Pelmora Crewdesk {version}",
        "pub_date": when,
        "platforms": {PLATFORM_KEY: entry},
    }
    if fallback:
        document["platforms"][FALLBACK_KEY] = dict(entry)

    feed = out_dir / "latest.json"
    candidate = out_dir / "latest.json.unchecked"
    candidate.write_text(json.dumps(document, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")
    check = subprocess.run([str(checker), str(candidate), str(installer), "--version", version],
                           capture_output=True, text=True, check=False)
    if check.returncode != 0:
        raise Fout(f"the client would not install this release; {feed.name} was not written:\n"
                   f"{check.stderr.strip() or check.stdout.strip()}")
    os.replace(candidate, feed)
    return feed, installer, signature, check.stdout.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the configured and built release tree")
    parser.add_argument("--secret-key", required=True, help="the secret half of the minisign key pair (a file)")
    parser.add_argument("--out", default="release", help="folder for the installer, its signature and latest.json")
    parser.add_argument("--base-url", help="https address of the folder the installer is served from")
    notes = parser.add_mutually_exclusive_group()
    notes.add_argument("--notes", help="release notes")
    notes.add_argument("--notes-file", help="a file holding the release notes")
    parser.add_argument("--fallback", action="store_true",
                        help=f"also offer the installer under the key {FALLBACK_KEY}")
    args = parser.parse_args()
    try:
        text = Path(args.notes_file).read_text(encoding="utf-8") if args.notes_file else args.notes
        feed, installer, signature, facts = publiceer(args.build, args.secret_key, args.out, args.base_url, text,
                                                      args.fallback)
    except (Fout, OSError, ValueError) as error:
        print(f"publiceer: {error}", file=sys.stderr)
        return 1
    print(f"installer  {installer}\nsignature  {signature}\nfeed       {feed}\ncheck      {facts}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
