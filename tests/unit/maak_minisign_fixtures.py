#!/usr/bin/env python3
"""Makes the signature fixtures of test_minisign and the Windows receiving file
test with the minisign tool itself: two fresh key pairs and signatures of both
kinds over an installer-like file and an empty one, and prehashed ones over a
text file and over a zip archive holding an installer. Run by CTest before the test (also for the Windows build,
whose test program cannot start the tool). No key is ever committed.

    maak_minisign_fixtures.py <minisign> <folder>
"""
import pathlib
import shutil
import subprocess
import sys
import zipfile

TRUSTED_COMMENT = "crewdesk 1.4.2 windows-x86_64"


def main() -> int:
    tool, folder = sys.argv[1], pathlib.Path(sys.argv[2])
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    # An installer-like file: a header, then every byte value, NUL included.
    (folder / "installer.bin").write_bytes(b"MZ" + bytes((i * 131 + 7) & 0xFF for i in range(4096)))
    (folder / "leeg.bin").write_bytes(b"")
    (folder / "notities.txt").write_bytes(b"Release notes for 1.4.2: faster start.\n")
    with zipfile.ZipFile(folder / "installer.zip", "w") as archive:
        archive.writestr("setup.exe", (folder / "installer.bin").read_bytes())

    def p(name: str) -> str:
        return str(folder / name)

    commands = [
        ["-G", "-W", "-p", p("a.pub"), "-s", p("a.key")],
        ["-G", "-W", "-p", p("b.pub"), "-s", p("b.key")],
        ["-S", "-s", p("a.key"), "-m", p("installer.bin"), "-x", p("ED.sig"), "-t", TRUSTED_COMMENT],
        ["-S", "-l", "-s", p("a.key"), "-m", p("installer.bin"), "-x", p("Ed.sig"), "-t", TRUSTED_COMMENT],
        ["-S", "-s", p("b.key"), "-m", p("installer.bin"), "-x", p("b.sig"), "-t", TRUSTED_COMMENT],
        ["-S", "-s", p("a.key"), "-m", p("leeg.bin"), "-x", p("leeg-ED.sig"), "-t", TRUSTED_COMMENT],
        ["-S", "-l", "-s", p("a.key"), "-m", p("leeg.bin"), "-x", p("leeg-Ed.sig"), "-t", TRUSTED_COMMENT],
        ["-S", "-s", p("a.key"), "-m", p("notities.txt"), "-x", p("notities-ED.sig"), "-t", TRUSTED_COMMENT],
        ["-S", "-s", p("a.key"), "-m", p("installer.zip"), "-x", p("zip-ED.sig"), "-t", TRUSTED_COMMENT],
    ]
    for arguments in commands:
        result = subprocess.run([tool, *arguments], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, check=False)
        if result.returncode != 0:
            print(f"failed: minisign {' '.join(arguments)}: {result.stderr.decode(errors='replace')}",
                  file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
