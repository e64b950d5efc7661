#!/usr/bin/env bash
# Runs a command in a private sandbox in which the local workspace stand-in
# plays the web application's host over real HTTPS:
#
#   - a new network namespace with only loopback, so nothing reaches the
#     outside and the stand-in may listen on 127.0.0.1:443 and :8443;
#   - a new mount namespace in which a hosts file maps the stand-in's names
#     to 127.0.0.1 and a CA bundle (the system's plus a test CA made now) is
#     mounted over /etc/ssl/certs/ca-certificates.crt, so programs keep their
#     normal certificate checks and trust the stand-in;
#   - a new pid namespace: when the command ends, nothing it or the sandbox
#     started outlives it.
#
# As root no user namespace is needed; otherwise one maps the caller to root
# for the set-up and the command runs as the caller again (see lib/).
#
# usage: run-in-sandbox.sh [options] -- CMD [ARG...]
#   --state FILE      the stand-in's state file (default: an empty one in $STANDIN_DIR)
#   --log FILE        the stand-in's request log (default: $STANDIN_DIR/requests.jsonl)
#   --no-standin      do not start the stand-in; start it later with "$STANDIN_CTL" start
#   --app-host NAME   host name of the web application (default: crewdesk.test)
#   --port N          port the stand-in listens on (repeatable; default: 443 and 8443)
#   --xvfb            start a private X server (Xvfb) and export DISPLAY
#   --private-x11     give the sandbox its own /tmp/.X11-unix, for X servers the command starts itself
#   --dbus            start a private D-Bus session bus and export DBUS_SESSION_BUS_ADDRESS
#
# Exit status: the command's, or 125 when the sandbox could not be set up.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() {
  echo "run-in-sandbox: $*" >&2
  exit 125
}

usage() {
  sed -n '/^# usage:/,/^# Exit status/p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 125
}

state="" log="" start_standin=1 app_host=crewdesk.test ports=() xvfb=0 dbus=0 private_x11=0
while (($#)); do
  case $1 in
    --state) state=${2:?--state needs a file}; shift 2 ;;
    --log) log=${2:?--log needs a file}; shift 2 ;;
    --no-standin) start_standin=0; shift ;;
    --app-host) app_host=${2:?--app-host needs a name}; shift 2 ;;
    --port) ports+=("${2:?--port needs a number}"); shift 2 ;;
    --xvfb) xvfb=1; shift ;;
    --private-x11) private_x11=1; shift ;;
    --dbus) dbus=1; shift ;;
    --) shift; break ;;
    -h|--help) usage ;;
    *) echo "run-in-sandbox: unknown option $1" >&2; usage ;;
  esac
done
(($#)) || usage
((${#ports[@]})) || ports=(443 8443)

for tool in unshare setpriv openssl /usr/bin/python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (packages: util-linux, openssl, python3)"
done
PATH=$PATH:/usr/sbin:/sbin command -v ip >/dev/null || fail "ip is missing (package: iproute2)"
system_bundle=/etc/ssl/certs/ca-certificates.crt
[[ -f $system_bundle ]] || fail "$system_bundle is missing (package: ca-certificates)"

work=$(mktemp -d "${TMPDIR:-/tmp}/crewdesk-sandbox.XXXXXX")
trap 'rm -rf "$work"' EXIT
mapfile -t names < <(/usr/bin/python3 "$here/../standin/standin.py" --host-names --app-host "$app_host")

# A test CA and one server certificate that carries every name. Both live
# only in the temporary folder and die with it.
make_certificates() {
  local san
  san=$(printf 'DNS:%s,' "${names[@]}")
  {
    openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
      -keyout "$work/ca.key" -out "$work/ca.pem" -days 2 -subj "/CN=Crewdesk sandbox test CA" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" &&
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
      -keyout "$work/server.key" -out "$work/server.csr" -subj "/CN=${names[0]}" &&
    printf '%s\n' "subjectAltName=${san%,}" "basicConstraints=critical,CA:FALSE" \
      "keyUsage=critical,digitalSignature" "extendedKeyUsage=serverAuth" \
      "subjectKeyIdentifier=hash" "authorityKeyIdentifier=keyid" >"$work/server.ext" &&
    openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
      -set_serial "0x$(openssl rand -hex 8)" -days 2 -sha256 -extfile "$work/server.ext" \
      -out "$work/server.pem"
  } >"$work/openssl.out" 2>&1 || { cat "$work/openssl.out" >&2; fail "could not make the test certificates"; }
  cat "$system_bundle" "$work/ca.pem" >"$work/ca-bundle.crt"
}

# Only the files: name resolution must not ask a resolver daemon outside the
# sandbox (systemd-resolved reads the outer /etc/hosts), and there is no DNS.
write_name_files() {
  printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n127.0.0.1\t%s\n' \
    "${names[*]}" >"$work/hosts"
  if [[ -f /etc/nsswitch.conf ]]; then
    sed 's/^hosts:.*/hosts: files/' /etc/nsswitch.conf >"$work/nsswitch.conf"
  fi
  grep -q '^hosts:' "$work/nsswitch.conf" 2>/dev/null || echo 'hosts: files' >>"$work/nsswitch.conf"
}

make_certificates
write_name_files
if [[ -z $state ]]; then
  state=$work/state.json
  echo '{}' >"$state"
fi

STANDIN_DIR=$work
STANDIN_CA=$work/ca.pem
STANDIN_CERT=$work/server.pem
STANDIN_KEY=$work/server.key
STANDIN_STATE=$(realpath -m "$state")
STANDIN_LOG=$(realpath -m "${log:-$work/requests.jsonl}")
STANDIN_APP_HOST=$app_host
STANDIN_PORTS="${ports[*]}"
STANDIN_CTL=$here/standin-ctl.sh
CREWDESK_SANDBOX=1
export STANDIN_DIR STANDIN_CA STANDIN_CERT STANDIN_KEY STANDIN_STATE STANDIN_LOG STANDIN_APP_HOST \
  STANDIN_PORTS STANDIN_CTL CREWDESK_SANDBOX
# For the two inner stages only (lib/).
SANDBOX_START_STANDIN=$start_standin SANDBOX_XVFB=$xvfb SANDBOX_DBUS=$dbus SANDBOX_PRIVATE_X11=$private_x11
SANDBOX_UID=$(id -u) SANDBOX_GID=$(id -g)
export SANDBOX_START_STANDIN SANDBOX_XVFB SANDBOX_DBUS SANDBOX_PRIVATE_X11 SANDBOX_UID SANDBOX_GID

userns=()
((SANDBOX_UID == 0)) || userns=(--user --map-root-user)

# The sandbox dies with this script, however this script ends: setpriv gives
# unshare SIGKILL when its parent dies, and --kill-child=TERM then asks the
# sandbox's first process to stop what it started; when that process ends,
# the kernel ends everything else in the pid namespace.
sandbox=""
on_signal() {
  local first=""
  if [[ -n $sandbox ]]; then
    # unshare ignores SIGTERM; the first process inside handles it.
    read -r first _ <"/proc/$sandbox/task/$sandbox/children" 2>/dev/null || true
    if [[ -n $first ]]; then
      kill -TERM "$first" 2>/dev/null || true
    else
      kill -KILL "$sandbox" 2>/dev/null || true
    fi
    wait "$sandbox" 2>/dev/null || true
  fi
  exit "$1"
}
trap 'on_signal 129' HUP
trap 'on_signal 130' INT
trap 'on_signal 143' TERM

setpriv --pdeathsig KILL -- \
  unshare "${userns[@]}" --net --mount --propagation private --pid --fork --kill-child=TERM --mount-proc \
  -- /bin/bash "$here/lib/namespace.sh" "$@" <&0 &
sandbox=$!
rc=0
wait "$sandbox" || rc=$?
exit "$rc"
