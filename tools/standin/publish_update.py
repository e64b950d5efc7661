#!/usr/bin/python3
"""Publishes an installer through the stand-in: signs it with minisign, and
writes the feed document and the installer's file entry into the state file
(keeping the rest of the state).

    publish_update.py --state FILE --version 1.4.2 --installer PATH --secret-key KEY
                      [--platform linux-x86_64] [--entry-key linux-x86_64] [--app https://crewdesk.test]
                      [--signed-version V]

The secret key must be one without a password (minisign -G -W), such as the
development key a build makes in <build>/devkey/crewdesk.key. The signature
is written next to the installer (PATH.minisig); its trusted comment names
the version ("version:V file:NAME"), the one given by --signed-version when
it differs from the version the feed offers (an old installer offered as a
new one), or none at all with --signed-version "".
"""

import argparse
import base64
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path


def sign(installer, secret_key, trusted_comment):
    signature = Path(str(installer) + ".minisig")
    subprocess.run(["minisign", "-S", "-s", str(secret_key), "-m", str(installer), "-x", str(signature),
                    "-t", trusted_comment], check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return signature


def publish(state_path, version, installer, secret_key, platform, entry_key, app, signed_version=None):
    installer = Path(installer).resolve()
    signed_version = version if signed_version is None else signed_version
    comment = f"version:{signed_version} file:{installer.name}" if signed_version else f"file:{installer.name}"
    signature = sign(installer, secret_key, comment)
    name = f"crewdesk-{version}-{installer.name}"
    document = {
        "version": version,
        "pub_date": "2025-06-01T12:00:00Z",
        "notes": f"Crewdesk {version} (stand-in)",
        "platforms": {entry_key: {"url": f"{app}/updater/files/{name}",
                                  "signature": base64.b64encode(signature.read_bytes()).decode()}},
    }
    state_path = Path(state_path)
    try:
        state = json.loads(state_path.read_text() or "{}")
    except FileNotFoundError:
        state = {}
    state.setdefault("feeds", {})[platform] = {"json": document}
    state.setdefault("files", {})[name] = str(installer)
    # Replace the file in one step: the stand-in reads it on every request.
    fd, temporary = tempfile.mkstemp(dir=state_path.parent, prefix=".state.")
    with os.fdopen(fd, "w") as out:
        json.dump(state, out, indent=2)
    os.replace(temporary, state_path)
    return document


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--state", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--installer", required=True)
    parser.add_argument("--secret-key", required=True)
    parser.add_argument("--platform", default="linux-x86_64", help="the feed path's platform")
    parser.add_argument("--entry-key", help="the key in the document's platforms (default: --platform)")
    parser.add_argument("--app", default="https://crewdesk.test", help="origin of the web application")
    parser.add_argument("--signed-version", help="the version the signed comment names (default: --version; "
                                                 "empty: none)")
    args = parser.parse_args()
    try:
        publish(args.state, args.version, args.installer, args.secret_key, args.platform,
                args.entry_key or args.platform, args.app.rstrip("/"), args.signed_version)
    except (OSError, ValueError, subprocess.CalledProcessError) as error:
        print(f"publish_update: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
