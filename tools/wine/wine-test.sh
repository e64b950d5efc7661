#!/usr/bin/env bash
# Starts a Windows program under Wine; CMake's CMAKE_CROSSCOMPILING_EMULATOR
# for the Windows build, so CTest runs every test program through it. Inside
# tools/wine/run.sh it uses that run's prefix and display; called on its own
# (one test by hand) it makes a run of its own for this one program.
set -euo pipefail
if [ -z "${CREWDESK_WINE_RUN:-}" ]; then
  exec "$(dirname "$0")/run.sh" -- "$0" "$@"
fi
# The program's exit status is Wine's. Wine's own remarks on the missing
# 32-bit half go to standard error and are left out.
wine "$@" 2> >(grep -v -e 'wine32 is missing' -e 'multiarch' -e 'apt-get install wine32' >&2)
