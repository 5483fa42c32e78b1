#!/usr/bin/env bash
# The finish notice on a real X display, as an admin at the workstation sees
# it: an update with a firewall tool that runs for three seconds, the notice
# "Update Firewall finished" only once the tool has ended, the run blocked
# until OK is pressed, then exit code 0 and the installed configuration
# replaced. A screenshot of the notice is kept as finish-notice.png.
#
# usage: finish_notice.sh UPDATER_EXE FIREWALL_STANDIN_EXE WORK_DIR
# One result line (tests/lib/test-lib.sh); exits 77 (skipped) when no X
# server can be started here.
set -uo pipefail

updater="$(realpath "$1")"
standin="$(realpath "$2")"
work="$(realpath -m "$3")"
repo="$(cd "$(dirname "$0")/../.." && pwd)"

# Wine runs as the unprivileged user that owns the prefix (scripts/wine-user).
as_user="$repo/scripts/wine-user"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
prefix="$work/display-prefix"
scratch="$work/display-run"
logs="$work/display-logs"
shot="$work/finish-notice.png"
record="$prefix/drive_c/firewall-record.txt"
tool_dir="$prefix/drive_e/APP/FIREWALL"
notice='^Information$'

updater_pid=""
# The system tests' waits scale with UPDATER_TEST_TIME_SCALE; so does every
# wait and limit here.
source "$repo/scripts/time-scale.sh"
source "$repo/scripts/workstation.sh"
source "$repo/tests/display/box_on_screen.sh"
source "$repo/tests/lib/test-lib.sh"
test_suite Display
notice_limit=$(scaled 25)
# Wine's own output goes to the logs; a reg.exe or wineboot here gets 20 s.
wine_quiet_log=$logs/wine.log

say() { echo "display_finish_notice: $*"; }

cleanup() {
  if [[ -n "$updater_pid" ]] && kill -0 "$updater_pid" 2>/dev/null; then
    kill "$updater_pid" 2>/dev/null
  fi
  if [[ -d "$prefix" ]]; then
    WINEPREFIX="$prefix" timeout "$(scaled 10)" "$as_user" "$wineserver" -k >/dev/null 2>&1 </dev/null
    WINEPREFIX="$prefix" timeout "$(scaled 10)" "$as_user" "$wineserver" -w >/dev/null 2>&1 </dev/null
    # A prefix is some 700 MB: keep only what tells the run's story.
    [[ -f "$record" ]] && cp "$record" "$logs/firewall-record.txt"
    rm -rf "$prefix"
  fi
  display_stop
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

rm -rf "$scratch" "$logs" "$shot"
mkdir -p "$scratch" "$logs"

# An X server of our own (tests/display/box_on_screen.sh); none here skips.
if ! display_start "$logs/xvfb.log"; then
  test_skip FinishNotice "$(tail -1 "$logs/xvfb.log"): $(tr '\n' ' ' <"$logs/xvfb.log" 2>/dev/null)"
  test_done
fi
say "X server $DISPLAY"

# The one case: the firewall tool's record shown with its reasons.
finish_notice() {
  test_attach_file "firewall tool record:" "$record"
  local tool
  for tool in xdotool import; do
    command -v "$tool" >/dev/null || test_reason "$tool is missing (scripts/setup installs xdotool and imagemagick)" || return
  done

  # A prefix of this test's own, drawing on the X server: the shared test prefix
  # shows its windows nowhere (Graphics=null). The display driver is chosen when
  # the prefix's desktop starts, so the server is restarted after the change.
  # Wine's crash debugger off (winedbg.exe=d): a program that crashes ends at
  # once instead of holding the output open for a debugger.
  export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  timeout "$(scaled 400)" "$repo/scripts/wine-prefix" "$prefix" >"$logs/wine-prefix.log" 2>&1 </dev/null ||
    test_reason "scripts/wine-prefix $prefix did not make a prefix (see $logs/wine-prefix.log)" || return
  wine_quiet_limit=20 wine_quiet reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f || test_reason "cannot put the X11 driver back" || return
  timeout "$(scaled 10)" "$as_user" "$wineserver" -k >/dev/null 2>&1 </dev/null
  timeout "$(scaled 10)" "$as_user" "$wineserver" -w >/dev/null 2>&1 </dev/null
  "$as_user" "$wineserver" -p >/dev/null 2>&1 </dev/null
  wine_quiet_limit=20 wine_quiet wineboot || test_reason "wineboot on $DISPLAY failed" || return

  # A ZEMO workstation with the firewall tool registered on drive E:, version 1
  # installed, version 2 delivered in the current directory of the run.
  # (scripts/workstation.sh) The stand-in scales its sleep by the tests' time
  # scale itself.
  workstation_set_up "$standin" 1 'E:\APP\FIREWALL\Firewall.exe --sleep=3000' || test_reason "cannot set the workstation up" || return
  workstation_deliver "$scratch" 2

  (cd "$scratch" && exec "$as_user" "$wine" "$updater" >"$logs/updater.log" 2>&1 </dev/null) &
  updater_pid=$!
  started=$SECONDS

  # Watched as a person would (tests/display/box_on_screen.sh): the notice only
  # once the tool, seen running, has ended.
  await_box Information "$updater_pid" "$notice_limit" "$record" tool || return
  window=$box_window
  say "notice window $window after $((SECONDS - started)) s"

  # The run is blocked in the notice: a second later it still runs and the
  # notice is still there.
  sleep 1
  kill -0 "$updater_pid" 2>/dev/null || test_reason "Updater.exe ended while its notice was open" || return
  xdotool search --name "$notice" 2>/dev/null | grep -qx "$window" || test_reason "the notice closed by itself" || return
  timeout "$(scaled 10)" import -window root "$shot" || test_reason "no screenshot" || return
  say "screenshot $shot"
  # The screenshot shows the notice, drawn (tests/display/box_on_screen.sh).
  eval "$(xdotool getwindowgeometry --shell "$window")" || test_reason "cannot read the notice's geometry" || return
  check_box_drawn "$shot" "${WIDTH}x${HEIGHT}+${X}+${Y}" || return
  say "notice: $box_summary"

  # With no window manager xdotool complains about the input focus: not ours.
  timeout "$(scaled 5)" xdotool key --window "$window" Return 2>>"$logs/xdotool.log" || test_reason "cannot press OK" || return
  test_wait_end "$updater_pid" "$(scaled 10)" || test_reason "Updater.exe still runs $(scaled 10) s after OK was pressed" || return
  local exit_code=0
  wait "$updater_pid" || exit_code=$?
  updater_pid=""
  [[ "$exit_code" == 0 ]] || test_reason "Updater.exe exit code $exit_code, expected 0" || return

  cmp -s "$scratch/data.vor" "$tool_dir/instfire.ini" || test_reason "the installed configuration was not replaced" || return
  [[ ! -e "$prefix/drive_c/data.ini" ]] || test_reason "the staging file C:\\data.ini was left behind" || return
  [[ "$(grep -c '^started=' "$record")" == 1 ]] || test_reason "the firewall tool was not started exactly once" || return
  say "passed in $((SECONDS)) s"
}
test_row FinishNotice finish_notice
test_done
