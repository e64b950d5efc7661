#!/usr/bin/env bash
# First process of the sandbox (run-in-sandbox.sh starts it with unshare):
# root inside the new namespaces. Brings up loopback, mounts the hosts file,
# the name-service switch and the CA bundle, starts the stand-in, then runs
# the session as the caller. The environment comes from run-in-sandbox.sh.
set -euo pipefail

PATH=$PATH:/usr/sbin:/sbin
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() {
  echo "run-in-sandbox: $*" >&2
  exit 125
}

ip link set lo up || fail "cannot bring up loopback"
# With AI_ADDRCONFIG (GLib, and so WebKit, asks for A and AAAA that way),
# glibc resolves no IPv4 name at all unless an IPv4 address other than
# 127.0.0.1 exists. A second loopback address is enough.
ip addr add 127.0.0.2/32 dev lo || fail "cannot add a loopback address"
# Any user may bind low ports in this network namespace: the command (running
# as the caller) can then start the stand-in on 443 itself.
echo 0 >/proc/sys/net/ipv4/ip_unprivileged_port_start || fail "cannot open the low ports"
mount --bind "$STANDIN_DIR/hosts" /etc/hosts || fail "cannot mount the hosts file"
mount --bind "$STANDIN_DIR/nsswitch.conf" /etc/nsswitch.conf || fail "cannot mount nsswitch.conf"
mount --bind "$STANDIN_DIR/ca-bundle.crt" /etc/ssl/certs/ca-certificates.crt || fail "cannot mount the CA bundle"
if ((SANDBOX_XVFB || SANDBOX_PRIVATE_X11)); then
  # Xvfb writes no lock file and takes the first display whose abstract
  # socket is free: in a new network namespace always :0. Its socket file
  # would replace (and on exit remove) the one of another X server in the
  # shared /tmp/.X11-unix, so the sandbox's X server gets a folder of its own.
  mkdir -p -m 1777 /tmp/.X11-unix
  mount -t tmpfs -o mode=1777,size=1m sandbox-x11 /tmp/.X11-unix || fail "cannot mount a private /tmp/.X11-unix"
fi

# The first process of a pid namespace only gets signals it handles. When it
# ends, the kernel ends every other process of the namespace.
finish() {
  "$STANDIN_CTL" stop || true
  if [[ -s $STANDIN_DIR/standin.err ]]; then
    echo "run-in-sandbox: the stand-in said:" >&2
    cat "$STANDIN_DIR/standin.err" >&2
  fi
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if ((SANDBOX_START_STANDIN)); then
  STANDIN_PID=$("$STANDIN_CTL" start) || fail "the stand-in did not start"
  export STANDIN_PID
fi

# When the caller is not root, the command runs as the caller again, in a
# nested user namespace: programs see their own uid, and services outside
# (a session bus that checks the peer's uid) accept them.
as_caller=()
if ((SANDBOX_UID != 0)); then
  as_caller=(unshare --user --map-user="$SANDBOX_UID" --map-group="$SANDBOX_GID" --)
fi
# In the background, so that the traps above run as soon as a signal comes
# (bash runs them only between commands); stdin stays the caller's.
"${as_caller[@]}" /bin/bash "$here/session.sh" "$@" <&0 &
rc=0
wait "$!" || rc=$?
exit "$rc"
