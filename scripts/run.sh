#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the client and runs it against the
# local workspace stand-in: both inside a private network sandbox in which the
# stand-in plays the web application's host over HTTPS with a test CA (see
# tools/README.md). The client itself is the normal program, without switches.
#
# With a desktop session (DISPLAY set) the windows appear there. Without one,
# a private X server is started and a screenshot is written every few seconds
# to build/demo/screen.png; stop with Ctrl+C.
#
# CREWDESK_DEMO_DIR chooses another folder than build/demo for the demo's
# settings, web data and screenshots (the test of this script uses one of its
# own, so that it leaves a developer's demo alone).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target crewdesk

demo=$(realpath -m "${CREWDESK_DEMO_DIR:-build/demo}")
mkdir -p "$demo"
state="$demo/state.json"
[ -f "$state" ] || echo '{}' >"$state"

# The client keeps its settings and web data in a folder of the demo's own,
# not in the user's profile.
export XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data" XDG_CACHE_HOME="$demo/cache"

options=(--state "$state")
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no desktop session; the client runs on a private X server, see $demo/screen.png"
  options+=(--xvfb --dbus)
  # The screenshot is written under a temporary name and renamed, so that a
  # viewer never reads half a file; ImageMagick takes the format from the
  # name's extension, so it is named explicitly.
  exec tools/sandbox/run-in-sandbox.sh "${options[@]}" -- bash -c '
    shot=$1/screen.png err=$STANDIN_DIR/import.err
    build/default/src/crewdesk & client=$!
    shown=0 warned=0
    while kill -0 "$client" 2>/dev/null; do
      if import -window root "png:$shot.tmp" 2>"$err" && mv "$shot.tmp" "$shot"; then
        ((shown)) || echo "run: the first screenshot is in $shot (renewed every 3 s; Ctrl+C stops)"
        shown=1
      elif ((!warned)); then
        echo "run: no screenshot: $(head -c 300 "$err")" >&2
        warned=1
      fi
      sleep 3
    done
    wait "$client"' screenshots "$demo"
fi
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || options+=(--dbus)
echo "run: starting the workspace stand-in and Pelmora Crewdesk"
exec tools/sandbox/run-in-sandbox.sh "${options[@]}" -- build/default/src/crewdesk
