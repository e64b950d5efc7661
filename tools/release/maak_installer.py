#!/usr/bin/python3
"""Makes the per-user Linux installer (kind "run") from a build tree.

    maak_installer.py BUILD_DIR [--out FILE]

The program is installed from the build tree (`cmake --install --strip`) into
a staging folder, packed with the uninstaller into a gzip-compressed tar
archive, and appended to the installer script (installer-kop.sh). The result
is one executable file, by default BUILD_DIR/crewdesk-VERSION-linux-x86_64.run;
its path is printed.
"""

import argparse
import gzip
import hashlib
import io
import os
import re
import subprocess
import sys
import tarfile
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
OFFSET_WIDTH = 12  # characters of the payload offset (padded with spaces), so the header's size is known first


class Fout(Exception):
    pass


def build_settings(build_dir):
    """The build's settings that name the release: version and application id."""
    cache = Path(build_dir) / "CMakeCache.txt"
    try:
        text = cache.read_text(encoding="utf-8")
    except OSError as error:
        raise Fout(f"{build_dir} is not a configured build tree ({error})") from error
    settings = {}
    for name in ("CREWDESK_VERSION", "CREWDESK_APP_ID"):
        found = re.search(rf"^{name}:[A-Z]+=(.*)$", text, re.MULTILINE)
        if not found:
            raise Fout(f"{cache} has no {name}: configure the build with this source tree")
        settings[name] = found.group(1)
    if not re.fullmatch(r"[0-9A-Za-z.+-]+", settings["CREWDESK_VERSION"]):
        raise Fout(f"unexpected version {settings['CREWDESK_VERSION']!r}")
    if not re.fullmatch(r"[a-z0-9.-]+", settings["CREWDESK_APP_ID"]):
        raise Fout(f"unexpected application id {settings['CREWDESK_APP_ID']!r}")
    return settings["CREWDESK_VERSION"], settings["CREWDESK_APP_ID"]


def payload(tree):
    """The staged tree as a gzip-compressed tar archive: sorted, without owners
    or times, so the same build gives the same bytes."""
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.PAX_FORMAT) as tar:
        def clean(info):
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            info.mtime = 0
            return info
        for root, dirs, files in os.walk(tree):
            dirs.sort()
            for name in sorted(dirs) + sorted(files):
                path = Path(root) / name
                tar.add(path, arcname=str(path.relative_to(tree)), recursive=False, filter=clean)
    return gzip.compress(raw.getvalue(), compresslevel=9, mtime=0)


def maak_installer(build_dir, out=None):
    build_dir = Path(build_dir).resolve()
    version, app_id = build_settings(build_dir)
    out = Path(out) if out else build_dir / f"crewdesk-{version}-linux-x86_64.run"
    with tempfile.TemporaryDirectory(prefix="crewdesk-installer-") as work:
        tree = Path(work) / "tree"
        result = subprocess.run(["cmake", "--install", str(build_dir), "--prefix", str(tree), "--strip"],
                                capture_output=True, text=True, check=False)
        if result.returncode != 0:
            raise Fout(f"cmake --install failed:\n{result.stdout}{result.stderr}")
        for needed in ("bin/crewdesk", f"share/applications/{app_id}.desktop"):
            if not (tree / needed).is_file():
                raise Fout(f"the installed tree lacks {needed}: build the program first")
        uninstall = (HERE / "uninstall.sh").read_text(encoding="utf-8").replace("@APP_ID@", app_id)
        (tree / "uninstall").write_text(uninstall, encoding="utf-8")
        os.chmod(tree / "uninstall", 0o755)
        for root, dirs, files in os.walk(tree):
            for name in dirs:
                os.chmod(Path(root) / name, 0o755)
        archive = payload(tree)

    header = (HERE / "installer-kop.sh").read_text(encoding="utf-8")
    header = (header.replace("@APP_ID@", app_id).replace("@VERSION@", version)
              .replace("@PAYLOAD_SHA256@", hashlib.sha256(archive).hexdigest()))
    placeholder = "@PAYLOAD_OFFSET@"
    size = len(header.encode("utf-8")) - len(placeholder) + OFFSET_WIDTH
    header = header.replace(placeholder, str(size).ljust(OFFSET_WIDTH))
    data = header.encode("utf-8")
    assert len(data) == size
    out.parent.mkdir(parents=True, exist_ok=True)
    temporary = out.with_name(out.name + ".tmp")
    with open(temporary, "wb") as f:
        f.write(data)
        f.write(archive)
    os.chmod(temporary, 0o755)
    os.replace(temporary, out)
    return out, version, app_id


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build_dir")
    parser.add_argument("--out", help="the installer file to write")
    args = parser.parse_args()
    try:
        out, _version, _app_id = maak_installer(args.build_dir, args.out)
    except (Fout, OSError) as error:
        print(f"maak_installer: {error}", file=sys.stderr)
        return 1
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
