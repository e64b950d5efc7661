#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the client and runs it against the
# local workspace stand-in: both inside a private network sandbox in which the
# stand-in plays the web application's host over HTTPS with a test CA (see
# tools/README.md). The client itself is the normal program, without switches.
#
# With a desktop session (DISPLAY set) the windows appear there. Without one,
# a private X server is started and a screenshot is written every few seconds
# to build/demo/screen.png; stop with Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target crewdesk

demo=build/demo
mkdir -p "$demo"
state="$PWD/$demo/state.json"
[ -f "$state" ] || echo '{}' >"$state"

# The client keeps its settings and web data in a folder of the demo's own,
# not in the user's profile.
export XDG_CONFIG_HOME="$PWD/$demo/config" XDG_DATA_HOME="$PWD/$demo/data" XDG_CACHE_HOME="$PWD/$demo/cache"

options=(--state "$state")
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no desktop session; the client runs on a private X server, see $demo/screen.png"
  options+=(--xvfb --dbus)
  exec tools/sandbox/run-in-sandbox.sh "${options[@]}" -- bash -c '
    build/default/src/crewdesk & client=$!
    while kill -0 "$client" 2>/dev/null; do
      import -window root "'"$demo"'/screen.png.tmp" 2>/dev/null && mv "'"$demo"'/screen.png.tmp" "'"$demo"'/screen.png"
      sleep 3
    done
    wait "$client"'
fi
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || options+=(--dbus)
echo "run: starting the workspace stand-in and Pelmora Crewdesk"
exec tools/sandbox/run-in-sandbox.sh "${options[@]}" -- build/default/src/crewdesk
