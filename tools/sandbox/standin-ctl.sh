#!/usr/bin/env bash
# Starts and stops the local workspace stand-in inside a sandbox made by
# run-in-sandbox.sh, which exports this script's path as STANDIN_CTL.
#
#   "$STANDIN_CTL" start     start it, wait until it listens, print its pid
#   "$STANDIN_CTL" stop      stop it and wait until its ports are closed
#   "$STANDIN_CTL" status    exit 0 when it runs (and print its pid)
#
# The pid of the running stand-in is kept in "$STANDIN_DIR/standin.pid";
# STANDIN_PID only holds the one the sandbox started with. What the stand-in
# says on stderr goes to "$STANDIN_DIR/standin.err" (the sandbox shows it at
# the end): a caller that captures this script's output must not wait for it.
set -euo pipefail

readonly READY_TIMEOUT_S=15
readonly STOP_TIMEOUT_S=5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
: "${STANDIN_DIR:?run this inside tools/sandbox/run-in-sandbox.sh}"
pid_file=$STANDIN_DIR/standin.pid

running_pid() {
  local pid state
  [[ -s $pid_file ]] || return 1
  pid=$(<"$pid_file")
  # A zombie has closed its sockets already: it counts as stopped.
  state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) || return 1
  [[ $state != Z ]] || return 1
  echo "$pid"
}

start() {
  if pid=$(running_pid); then
    echo "standin-ctl: the stand-in already runs (pid $pid)" >&2
    return 1
  fi
  local ports=() port fifo line="" errors=$STANDIN_DIR/standin.err
  for port in $STANDIN_PORTS; do ports+=(--port "$port"); done
  # The stand-in writes one line to the fifo once it listens and closes it;
  # if it dies first, the read sees end-of-file at once.
  fifo=$STANDIN_DIR/ready.$$
  mkfifo "$fifo"
  /usr/bin/python3 "$here/../standin/standin.py" \
    --cert "$STANDIN_CERT" --key "$STANDIN_KEY" --state "$STANDIN_STATE" --log "$STANDIN_LOG" \
    --app-host "$STANDIN_APP_HOST" "${ports[@]}" --ready-fd 3 3>"$fifo" \
    </dev/null >/dev/null 2>>"$errors" &
  local pid=$!
  exec 4<"$fifo"
  rm -f "$fifo"
  read -r -t "$READY_TIMEOUT_S" -u 4 line || true
  exec 4<&-
  if [[ $line != ready* ]]; then
    kill "$pid" 2>/dev/null || true
    echo "standin-ctl: the stand-in did not start" >&2
    cat "$errors" >&2
    return 1
  fi
  echo "$pid" >"$pid_file"
  echo "$pid"
}

stop() {
  local pid deadline
  pid=$(running_pid) || { rm -f "$pid_file"; return 0; }
  kill -TERM "$pid" 2>/dev/null || true
  deadline=$((SECONDS + STOP_TIMEOUT_S))
  while running_pid >/dev/null; do
    if ((SECONDS > deadline + 2)); then
      echo "standin-ctl: the stand-in (pid $pid) does not stop" >&2
      return 1
    elif ((SECONDS >= deadline)); then
      kill -KILL "$pid" 2>/dev/null || true
    fi
    sleep 0.05
  done
  rm -f "$pid_file"
}

case ${1:-} in
  start) start ;;
  stop) stop ;;
  status) running_pid ;;
  *) echo "usage: $0 start|stop|status" >&2; exit 2 ;;
esac
