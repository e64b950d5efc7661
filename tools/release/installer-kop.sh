#!/bin/sh
# Pelmora Crewdesk @VERSION@: the per-user installer for Linux (x86-64).
#
# A shell script with the program appended as a gzip-compressed tar archive.
# It installs for the user who runs it, without root:
#   the program        $XDG_DATA_HOME/@APP_ID@/install/versions/@VERSION@/
#                      ("current" beside "versions" points to the version in use)
#   the desktop entry  $XDG_DATA_HOME/applications/@APP_ID@.desktop
#   the icons          $XDG_DATA_HOME/icons/hicolor/<size>/apps/@APP_ID@.png
#   the uninstaller    $XDG_DATA_HOME/@APP_ID@/install/uninstall
#   its log            $XDG_STATE_HOME/@APP_ID@/installer.log
# The new version is unpacked beside the old one and "current" is switched to
# it in one rename, so an installer stopped at any moment leaves the old
# version starting as before. Older versions are removed once the new one has
# started (or, without /R, once no program runs from them).
#
# Arguments (as the program's updater hands them over):
#   /P       passive: no questions (it never asks any)
#   /S       silent: print nothing
#   /R       start the program when done
#   /UPDATE  started by the running program to replace it: wait for it to end
#            before the new version starts
#   /ARGS    every argument after it goes to the started program
set -u
umask 077

APP_ID='@APP_ID@'
VERSION='@VERSION@'
PAYLOAD_SHA256='@PAYLOAD_SHA256@'
PAYLOAD_OFFSET=@PAYLOAD_OFFSET@

restart=0
update=0
silent=0
while [ $# -gt 0 ]; do
  case "$1" in
    /P) ;;
    /S) silent=1 ;;
    /R) restart=1 ;;
    /UPDATE) update=1 ;;
    /ARGS) shift; break ;;
    -h|--help|'/?')
      sed -n '2,/^set -u/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 0 ;;
    *) echo "crewdesk installer: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done
# "$@" now holds the arguments for the started program.

say() { [ "$silent" = 1 ] || printf '%s\n' "$*"; }

# The XDG base folders; a relative value is ignored, as the XDG base-directory
# rules ask.
absolute_or() { case "${1:-}" in /*) printf '%s' "$1" ;; *) printf '%s' "$2" ;; esac; }
case "${HOME:-}" in
  /*) ;;
  *) echo "crewdesk installer: HOME is not set to an absolute path; nothing was installed." >&2; exit 1 ;;
esac
data_home=$(absolute_or "${XDG_DATA_HOME:-}" "$HOME/.local/share")
state_home=$(absolute_or "${XDG_STATE_HOME:-}" "$HOME/.local/state")
root="$data_home/$APP_ID/install"
versions="$root/versions"
current="$root/current"
program="$current/bin/crewdesk"
log_dir="$state_home/$APP_ID"
log_file="$log_dir/installer.log"

mkdir -p "$log_dir" 2>/dev/null
log() { printf '%s [%s] %s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$$" "$*" >>"$log_file" 2>/dev/null; }
fail() {
  log "failed: $*"
  echo "crewdesk installer: $* (log: $log_file)" >&2
  [ -n "${staging:-}" ] && rm -rf "$staging"
  exit 1
}

log "installer of $VERSION started: $* (restart=$restart update=$update)"

# The updating program is our parent; it ends right after starting us. Its
# pid is read now, before it can be gone (and someone else be our parent).
old_pid=
if [ "$update" = 1 ] && [ "$PPID" -gt 1 ] 2>/dev/null; then
  case "$(readlink "/proc/$PPID/exe" 2>/dev/null)" in
    */crewdesk) old_pid=$PPID ;;
  esac
fi

# The desktop entry names the program by its full path in double quotes;
# characters that would need escapes there are refused.
case "$program" in
  *[\"\`\$\\%]*|*"
"*) fail "the data folder $data_home holds characters a desktop entry cannot name; nothing was installed" ;;
esac

mkdir -p "$versions" || fail "cannot create $versions"
# One installer at a time.
exec 9>"$root/.lock" || fail "cannot open the lock $root/.lock"
if command -v flock >/dev/null 2>&1; then
  flock -w 300 9 || fail "another installer is still running"
fi

# Leftovers of installers that were stopped halfway (no other installer runs
# now: we hold the lock).
for partial in "$versions"/.partial-* "$root"/.current.*; do
  if [ -e "$partial" ] || [ -L "$partial" ]; then
    log "removing the leftover $partial"
    rm -rf "$partial"
  fi
done

# --- unpack the new version beside the old one --------------------------------
staging=$(mktemp -d "$versions/.partial-$VERSION.XXXXXXXX") || fail "cannot create a folder in $versions"
if command -v sha256sum >/dev/null 2>&1; then
  sum=$(tail -c +"$((PAYLOAD_OFFSET + 1))" "$0" | sha256sum | cut -d' ' -f1)
  [ "$sum" = "$PAYLOAD_SHA256" ] || fail "this installer file is damaged (its contents do not match); download it again"
fi
tail -c +"$((PAYLOAD_OFFSET + 1))" "$0" | tar -xzf - -C "$staging" --no-same-owner \
  || fail "cannot unpack the program into $staging"
[ -x "$staging/bin/crewdesk" ] || fail "the installer holds no program"
chmod 755 "$staging"

target="$versions/$VERSION"
in_use=$(readlink "$current" 2>/dev/null)
if [ -e "$target" ] || [ -L "$target" ]; then
  if [ "$in_use" = "versions/$VERSION" ]; then
    # The same version again (a repair): a folder of its own, switched to like any other.
    target="$versions/$VERSION.$(date +%s).$$"
  else
    rm -rf "$target" || fail "cannot remove the unfinished $target"
  fi
fi
mv "$staging" "$target" || fail "cannot move the program into $target"
staging=
sync -f "$target" 2>/dev/null

# --- switch: one rename makes the new version the one that starts -------------
link="$root/.current.$$"
rm -f "$link"
ln -s "versions/${target##*/}" "$link" || fail "cannot create the link $link"
mv -T "$link" "$current" || { rm -f "$link"; fail "cannot switch $current to ${target##*/}"; }
log "switched to ${target##*/} (was ${in_use:-nothing})"

# --- desktop entry, icons and uninstaller, each replaced in one rename ----------
put() {  # put SOURCE DESTINATION [MODE]: a copy, replacing the old one at once
  mkdir -p "${2%/*}" && cp "$1" "$2.new.$$" && chmod "${3:-644}" "$2.new.$$" && mv -f "$2.new.$$" "$2" \
    || { rm -f "$2.new.$$"; fail "cannot write $2"; }
}
entry="$data_home/applications/$APP_ID.desktop"
mkdir -p "${entry%/*}" || fail "cannot create ${entry%/*}"
sed_program=$(printf '%s' "$program" | sed 's/[|&\\]/\\&/g')
sed -e "s|^Exec=.*|Exec=\"$sed_program\"|" -e "s|^TryExec=.*|TryExec=$sed_program|" \
  "$target/share/applications/$APP_ID.desktop" >"$entry.new.$$" || fail "cannot write $entry"
chmod 644 "$entry.new.$$" && mv -f "$entry.new.$$" "$entry" || fail "cannot write $entry"
for icon in "$target"/share/icons/hicolor/*/apps/"$APP_ID".png; do
  [ -e "$icon" ] || continue
  size=${icon%/apps/*}
  size=${size##*/}
  put "$icon" "$data_home/icons/hicolor/$size/apps/$APP_ID.png"
done
put "$target/uninstall" "$root/uninstall" 755
# Desktops that keep caches learn of the change (best effort).
touch "$data_home/icons/hicolor" 2>/dev/null
command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database "${entry%/*}" >/dev/null 2>&1
log "desktop entry $entry and icons written"

# --- old versions ---------------------------------------------------------------
# A version folder is kept while a program runs from it.
running_from() {
  for exe in /proc/[0-9]*/exe; do
    case "$(readlink "$exe" 2>/dev/null)" in "$1"/*) return 0 ;; esac
  done
  return 1
}
remove_old_versions() {
  for old in "$versions"/*; do
    [ -e "$old" ] || continue
    [ "$old" = "$target" ] && continue
    if running_from "$old"; then
      log "keeping ${old##*/}: a program still runs from it"
      continue
    fi
    rm -rf "$old" && log "removed the old version ${old##*/}"
  done
}

if [ "$restart" = 1 ]; then
  if [ -n "$old_pid" ]; then
    # Wait (at most a minute) for the updating program to end: until then it
    # holds the single-instance name, and a new start would only wake it.
    i=0
    while [ $i -lt 600 ] && [ -d "/proc/$old_pid" ] \
          && [ "$(sed 's/^.*) //; s/ .*//' "/proc/$old_pid/stat" 2>/dev/null)" != Z ]; do
      sleep 0.1
      i=$((i + 1))
    done
  fi
  # Without the lock's descriptor: the program must not hold it.
  setsid "$program" "$@" </dev/null >/dev/null 2>&1 9>&- &
  new_pid=$!
  log "started $program (pid $new_pid)"
  say "Pelmora Crewdesk $VERSION is installed and started."
  # Once the new version has started (it still runs a few seconds later), the
  # old ones go.
  sleep 3
  if kill -0 "$new_pid" 2>/dev/null; then
    remove_old_versions
  else
    log "the new version ended at once; old versions are kept"
  fi
else
  remove_old_versions
  say "Pelmora Crewdesk $VERSION is installed for $(id -un 2>/dev/null || echo this user):"
  say "  program        $target"
  say "  start it with  $program (or from the applications menu)"
  say "  desktop entry  $entry"
  say "  uninstall with $root/uninstall"
fi
log "installation of $VERSION done"
exit 0
# The archive follows this line.
