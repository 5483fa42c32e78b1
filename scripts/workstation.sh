# A ZEMO workstation in a Wine prefix, for every script that runs the updater:
# the platform value, the firewall tool's autostart entry, the tool's folder
# with the stand-in tool and its installed configuration, a delivery, and
# clearing all of it again; and Wine run as its unprivileged user. Sourced,
# on the host (scripts/) and in the emulated PC's run folder alike.
#   WINEPREFIX     the prefix (needed)
#   WINE_LOADER    the loader of the updater and of reg.exe, whose registry
#                  view the platform value lands in (default wine64)
#   WINE_AS_USER   the command that runs Wine as its user (default
#                  scripts/wine-user beside this file; in the emulated PC,
#                  where that is not copied, the PC's own setpriv line)
# Needs `scaled` (scripts/time-scale.sh) for its limits.
workstation_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
workstation_loader=${WINE_LOADER:-/usr/lib/wine/wine64}
if [[ -n ${WINE_AS_USER:-} ]]; then
  read -r -a workstation_as_user <<<"$WINE_AS_USER"
elif [[ -x $workstation_here/wine-user ]]; then
  workstation_as_user=("$workstation_here/wine-user")
else
  # With address-space randomisation off, as scripts/wine-user runs Wine.
  workstation_as_user=(setpriv --reuid=updater-wine --regid=updater-wine --init-groups env HOME=/tmp/updater-wine
    USER=updater-wine LOGNAME=updater-wine setarch -R)
fi
# The autostart entry and the platform value, as the updater reads them.
workstation_run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
workstation_platform_key='HKLM\SOFTWARE\VORDA'

# as_wine COMMAND...: COMMAND as Wine's user, the environment kept.
as_wine() { "${workstation_as_user[@]}" "$@"; }
# wine_as_user ARGUMENT...: a Windows program under the loader, as Wine's user.
wine_as_user() { as_wine "$workstation_loader" "$@"; }
# wine_quiet ARGUMENT...: the same, its output kept from the test's own, and
# stopped at its limit. A script may set
#   wine_quiet_limit  seconds before scaling (default 120: a reg.exe or a
#                     wineboot on a busy machine)
#   wine_quiet_log    a file the output is added to (default none)
wine_quiet_limit=${wine_quiet_limit:-120} wine_quiet_log=${wine_quiet_log:-/dev/null}
wine_quiet() {
  timeout "$(scaled "$wine_quiet_limit")" "${workstation_as_user[@]}" "$workstation_loader" "$@" \
    >>"$wine_quiet_log" 2>&1 </dev/null
}

# workstation_own PATH...: handed to Wine's user, who must be able to replace
# what the updater replaces, as the tool's user can.
workstation_own() {
  if [[ ${workstation_as_user[0]} == */wine-user ]]; then
    "${workstation_as_user[0]}" --own "$@"
  elif ((EUID == 0)); then
    chown -R updater-wine:updater-wine "$@"
  fi
}

# configuration VERSION [RULES]: a configuration file's bytes, CR LF lines.
configuration() { printf '[VERSION]\r\nVERSION=%s\r\n[RULES]\r\nallow=%s\r\n' "$1" "${2:-80,443}"; }
# version_of FILE: the VERSION= stamp of a configuration, "none (no file)".
version_of() {
  if [[ -f $1 ]]; then tr -d '\r' <"$1" | sed -n 's/^VERSION=//p' | head -1; else echo "none (no file)"; fi
}

# workstation_platform [VALUE]: HKLM\SOFTWARE\VORDA\Platform (default ZEMO).
workstation_platform() { wine_quiet reg add "$workstation_platform_key" /v Platform /d "${1:-ZEMO}" /f; }
# workstation_register COMMAND_LINE: the firewall tool's autostart entry.
workstation_register() { wine_quiet reg add "$workstation_run_key" /v Firewall.exe /d "$1" /f; }
# workstation_tool FOLDER STANDIN [VERSION]: the tool folder (a Unix path in
# the prefix) with the stand-in as Firewall.exe, and instfire.ini at VERSION
# when given.
workstation_tool() {
  rm -rf "$1"
  mkdir -p "$1"
  cp "$2" "$1/Firewall.exe"
  [[ -z ${3:-} ]] || configuration "$3" >"$1/instfire.ini"
  workstation_own "$1"
}
# workstation_deliver FOLDER VERSION: data.vor at VERSION in FOLDER.
workstation_deliver() {
  mkdir -p "$1"
  configuration "$2" "80,443,8443" >"$1/data.vor"
  workstation_own "$1"
}
# workstation_set_up STANDIN INSTALLED COMMAND_LINE: a whole ZEMO workstation
# with the tool on drive E: (E:\APP\FIREWALL), registered with COMMAND_LINE.
workstation_set_up() {
  workstation_clear
  workstation_platform || return 1
  workstation_register "$3" || return 1
  workstation_tool "$WINEPREFIX/drive_e/APP/FIREWALL" "$1" "$2"
}
# workstation_clear: every trace of the above and of a run: the registry
# values, the tool trees, the tool's record and the staging file.
workstation_clear() {
  wine_quiet reg delete "$workstation_platform_key" /v Platform /f || true
  wine_quiet reg delete "$workstation_run_key" /v Firewall.exe /f || true
  rm -rf "$WINEPREFIX/drive_e/APP" "$WINEPREFIX/drive_c/APP" "$WINEPREFIX/drive_c/firewall-record.txt" \
    "$WINEPREFIX/drive_c/data.ini"
  return 0
}
