#!/usr/bin/env bash
# Runs the command inside the sandbox, as the caller, optionally with its own
# X server and session bus, and stops exactly those when the command ends.
set -euo pipefail

readonly START_TIMEOUT_S=15
pids=()
stop_started() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_started EXIT

warn() { echo "run-in-sandbox: warning: $*" >&2; }

start_xvfb() {
  local fifo=$STANDIN_DIR/display.$$ display=""
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
  pids+=($!)
  exec 4<"$fifo"
  rm -f "$fifo"
  read -r -t "$START_TIMEOUT_S" -u 4 display || true
  exec 4<&-
  [[ $display =~ ^[0-9]+$ ]] || { echo "run-in-sandbox: Xvfb did not start" >&2; exit 125; }
  export DISPLAY=:$display
}

start_dbus() {
  local out
  out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) ||
    { echo "run-in-sandbox: dbus-daemon did not start" >&2; exit 125; }
  pids+=("$(sed -n 2p <<<"$out")")
  DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$out")
  export DBUS_SESSION_BUS_ADDRESS NO_AT_BRIDGE=1
}

# Abstract unix sockets belong to a network namespace: from in here only
# sockets with a file name are reachable (an X server's /tmp/.X11-unix/XN,
# a bus at unix:path=...). TCP displays are unreachable too.
check_display() {
  [[ -n ${DISPLAY:-} ]] || return 0
  if [[ $DISPLAY =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ ]]; then
    [[ -S /tmp/.X11-unix/X${BASH_REMATCH[2]} ]] ||
      warn "DISPLAY=$DISPLAY has no socket /tmp/.X11-unix/X${BASH_REMATCH[2]}; use --xvfb"
  else
    warn "DISPLAY=$DISPLAY is not a local display and the sandbox has no network; use --xvfb"
  fi
}

check_bus() {
  local address=${DBUS_SESSION_BUS_ADDRESS:-}
  [[ -n $address && $address != *unix:path=* ]] || return 0
  warn "DBUS_SESSION_BUS_ADDRESS=$address has no unix:path= socket and cannot be reached; use --dbus"
}

if ((SANDBOX_XVFB)); then start_xvfb; else check_display; fi
if ((SANDBOX_DBUS)); then start_dbus; else check_bus; fi
unset SANDBOX_START_STANDIN SANDBOX_XVFB SANDBOX_DBUS SANDBOX_PRIVATE_X11 SANDBOX_UID SANDBOX_GID

rc=0
"$@" || rc=$?
exit "$rc"
