#!/bin/sh
# Removes Pelmora Crewdesk as its per-user installer installed it: the
# program (every version), its desktop entry, its icons and this uninstaller.
# The user's own data stays: window state ($XDG_CONFIG_HOME/@APP_ID@), web
# data ($XDG_DATA_HOME/@APP_ID@/webkit), downloads, and the installer's log.
set -u

APP_ID='@APP_ID@'

silent=0
for argument in "$@"; do
  case "$argument" in
    /S) silent=1 ;;
    /P) ;;
    *) echo "crewdesk uninstaller: unknown argument '$argument'" >&2; exit 2 ;;
  esac
done
say() { [ "$silent" = 1 ] || printf '%s\n' "$*"; }

case "${HOME:-}" in
  /*) ;;
  *) echo "crewdesk uninstaller: HOME is not set to an absolute path; nothing was removed." >&2; exit 1 ;;
esac
absolute_or() { case "${1:-}" in /*) printf '%s' "$1" ;; *) printf '%s' "$2" ;; esac; }
data_home=$(absolute_or "${XDG_DATA_HOME:-}" "$HOME/.local/share")
state_home=$(absolute_or "${XDG_STATE_HOME:-}" "$HOME/.local/state")
root="$data_home/$APP_ID/install"
log_file="$state_home/$APP_ID/installer.log"
mkdir -p "${log_file%/*}" 2>/dev/null
log() { printf '%s [%s] %s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$$" "$*" >>"$log_file" 2>/dev/null; }

if [ ! -d "$root" ]; then
  echo "crewdesk uninstaller: Pelmora Crewdesk is not installed in $root." >&2
  exit 1
fi
# A running program keeps its files open and would come back to a half-removed folder.
for exe in /proc/[0-9]*/exe; do
  case "$(readlink "$exe" 2>/dev/null)" in
    "$root"/*)
      echo "crewdesk uninstaller: Pelmora Crewdesk is running; quit it first. Nothing was removed." >&2
      log "uninstall refused: the program runs (${exe%/exe})"
      exit 1 ;;
  esac
done

# Not while an installer runs.
if command -v flock >/dev/null 2>&1 && exec 9>"$root/.lock"; then
  flock -w 300 9 || { echo "crewdesk uninstaller: an installer is still running; nothing was removed." >&2; exit 1; }
fi

log "uninstalling from $root"
# First what starts the program, then the program itself (moved aside in one
# rename, so nothing half-removed is ever started).
rm -f "$data_home/applications/$APP_ID.desktop"
command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database "$data_home/applications" >/dev/null 2>&1
for icon in "$data_home"/icons/hicolor/*/apps/"$APP_ID".png; do
  [ -e "$icon" ] && rm -f "$icon"
done
touch "$data_home/icons/hicolor" 2>/dev/null
aside="$data_home/$APP_ID/.removing.$$"
if mv -T "$root" "$aside" 2>/dev/null; then
  rm -rf "$aside"
else
  rm -rf "$root"
fi
if [ -e "$root" ]; then
  log "could not remove $root"
  echo "crewdesk uninstaller: could not remove $root completely." >&2
  exit 1
fi
rmdir "$data_home/$APP_ID" 2>/dev/null  # only when no user data is left in it
log "uninstalled"
say "Pelmora Crewdesk is removed. Your settings, web data and downloads are kept."
exit 0
