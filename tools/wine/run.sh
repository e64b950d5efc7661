#!/usr/bin/env bash
# Runs one command on a private desktop for Windows programs under Wine: a new
# X server (Xvfb), the openbox window manager (without one, Wine waits two
# seconds for every top-level window it hides) and ONE fresh Wine prefix,
# shared by everything the command starts. At the end, also on failure or
# interruption, the prefix's wineserver, openbox and Xvfb are ended by their
# process ids and the prefix is removed.
#
#   tools/wine/run.sh [--map FOLDER] [--keep] -- COMMAND [ARGUMENT...]
#
# FOLDER (default: build/windows) holds the run's folder wine-run.XXXXXX with
# the prefix; --keep leaves it there for a look afterwards. The command sees
# DISPLAY, WINEPREFIX, WINEDEBUG=-all and CREWDESK_WINE_RUN (the run's folder).
# Its exit status is this script's.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
map="$here/../../build/windows"
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --map) map="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    --) shift; break ;;
    *) echo "wine run: unknown option '$1' (usage: run.sh [--map FOLDER] [--keep] -- COMMAND...)" >&2; exit 2 ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "wine run: no command given" >&2
  exit 2
fi
for tool in Xvfb openbox wine wineboot wineserver; do
  command -v "$tool" >/dev/null || { echo "wine run: $tool is missing (scripts/install-deps.sh windows)" >&2; exit 2; }
done

mkdir -p "$map"
run=$(mktemp -d "$(cd "$map" && pwd)/wine-run.XXXXXX")
xvfb_pid=""
openbox_pid=""

end_run() {
  local status=$?
  trap - EXIT INT TERM
  # wineserver -k ends every Wine process of this prefix and the server.
  if [ -d "$run/prefix" ]; then
    WINEPREFIX="$run/prefix" wineserver -k 2>/dev/null || true
  fi
  for pid in "$openbox_pid" "$xvfb_pid"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  if [ "$keep" -eq 1 ]; then
    echo "wine run: kept $run" >&2
  else
    rm -rf "$run"
  fi
  exit "$status"
}
trap end_run EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb chooses a free display itself and writes its number on the given
# descriptor when it is ready to take clients.
exec {display_fd}>"$run/display"
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp -noreset \
  >"$run/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
for _ in $(seq 1 100); do
  [ -s "$run/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "wine run: Xvfb did not start:" >&2; cat "$run/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$run/display" ] || { echo "wine run: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$run/display")"

openbox --sm-disable --config-file /dev/null >"$run/openbox.log" 2>&1 &
openbox_pid=$!

export WINEPREFIX="$run/prefix" WINEDEBUG=-all WINEARCH=win64 CREWDESK_WINE_RUN="$run"
# No Mono or Gecko (they would be fetched from the network); the programs
# here need neither.
WINEDLLOVERRIDES="mscoree=;mshtml=" wineboot -i >"$run/wineboot.log" 2>&1 || {
  echo "wine run: wineboot failed:" >&2; cat "$run/wineboot.log" >&2; exit 1; }
wineserver -w
# Without Wine's own fonts Tahoma and Marlett fall back to others.
if [ -d /usr/share/wine/fonts ]; then
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
fi
# One server for the whole run. A server that Wine starts by itself ends as
# soon as its last program has; a program that starts in that instant (tests
# run side by side, each a short program) finds the socket closing under it
# and dies with "recvmsg: Connection reset by peer". This one stays until
# the run ends (wineserver -k above). Wine's own services start with it here,
# writing to a log, so that none of them holds on to the output of the first
# test that would otherwise have started them (a test runner waits for that
# output to close).
wineserver -p
wineboot >"$run/services.log" 2>&1 </dev/null

set +e
"$@"
status=$?
set -e
exit "$status"
