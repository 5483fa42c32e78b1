#!/usr/bin/env bash
# Updater.exe killed on Wine's real files at each rename and delete its
# install makes in the tool folder, then a whole second run: with the same
# delivery, with none, and with an older one.
#
# Wine makes those renames and deletes in its server, so the server is the
# process held: strace stops it at the entry of the chosen call and kills it
# there (the call itself does not run), and the updater, waiting on that very
# call, ends with it; whatever else Wine runs in the prefix is killed at once
# after. No timing decides where the run stops. At each stop the tool folder
# must hold the old or the new configuration whole, or the old one whole
# under the backup name; after the second run, the newest configuration that
# was ever whole, whole, with nothing beside it. Then one run is killed in its
# own process at the reset of C:\data.ini's marks, with a read-only delivery,
# and the next run must install.
#
# Usage, as root, with the prefix's server running or not:
#   WINEPREFIX=DIR UPDATER=Updater.exe STANDIN=firewall_standin.exe \
#   [WINE_LOADER=wine64] [WINESERVER=wineserver] [WINE_AS_USER="cmd args"] [KILLED_RUN_STOPS=...] killed_runs.sh
# WINE_LOADER runs the updater and reg.exe, so the platform value lands in the
# registry view the updater reads. One result line per stop and second run
# (tests/lib/test-lib.sh), and a count; non-zero when one failed.
set -uo pipefail
: "${WINEPREFIX:?}" "${UPDATER:?}" "${STANDIN:?}"
export WINEPREFIX WINEDEBUG=-all
wineserver=${WINESERVER:-/usr/lib/wine/wineserver}

# scaled, and the workstation's steps with Wine run as its user: beside this
# script in the emulated PC's run folder, else the clone's.
here=$(dirname "$0")
scripts=$here/../../scripts lib=$here/../lib
[[ -f $here/workstation.sh ]] && scripts=$here lib=$here
source "$scripts/time-scale.sh"
source "$scripts/workstation.sh"
source "$lib/test-lib.sh"
test_suite KilledRuns
wine=$workstation_loader as_user=("${workstation_as_user[@]}")

wine_uid=$(as_wine id -u)
# The waits below: for a server to start or strace to attach, in tenths of a
# second, and for a killed process to go, in seconds.
start_tenths=$(($(scaled 30) * 10)) process_end_seconds=$(scaled 10)
drive_c=$WINEPREFIX/drive_c
tool=$drive_c/APP/FIREWALL
delivery=$drive_c/killed-runs
# The server names the tool folder through drive_c and through dosdevices/c:.
names=()
for name in instfire.ini instfire.new instfire.bak; do
  names+=(-P "$tool/$name" -P "$WINEPREFIX/dosdevices/c:/APP/FIREWALL/$name")
done
calls=rename,renameat,renameat2,unlink,unlinkat
# strace counts each call of its own: the stops are the n-th rename and the
# n-th delete, each n in turn until a run goes through.
kinds=(rename,renameat,renameat2 unlink,unlinkat)
scratch=$(mktemp -d)
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT

# ruled_configuration VERSION: a configuration with rules of its own, many
# enough (40 per version) that a cut or a mix of two versions shows.
ruled_configuration() {
  printf '[VERSION]\r\nVERSION=%s\r\n[RULES]\r\n' "$1"
  for ((rule = 0; rule < $1 * 40; rule++)); do printf 'rule%s=allow tcp:%s\r\n' "$rule" "$((1000 * $1 + rule))"; done
}
for version in 2 3 4; do ruled_configuration "$version" >"$scratch/v$version"; done
# whole_version FILE: which of those FILE holds whole, byte for byte:
# "version N", "cut or mixed", or "absent".
whole_version() {
  [[ -e "$1" ]] || { echo absent; return; }
  for version in 2 3 4; do cmp -s "$1" "$scratch/v$version" && { echo "version $version"; return; }; done
  echo "cut or mixed"
}
describe() {
  for name in instfire.ini instfire.new instfire.bak; do printf ' %s: %s;' "$name" "$(whole_version "$tool/$name")"; done
  printf ' C:\\data.ini: %s' "$(whole_version "$drive_c/data.ini")"
}

# Wine's processes in this prefix: Wine's user, and an environment that
# names the prefix.
prefix_pids() {
  local pid
  for pid in $(grep -lsxz "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ | cut -d/ -f3); do
    [[ $pid != "$$" && $(awk '/^Uid:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) == "$wine_uid" ]] && echo "$pid"
  done
}
server_pid() {
  local pid
  for pid in $(prefix_pids); do
    { tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q "^$wineserver.* -p"; } 2>/dev/null && echo "$pid"
  done
}
start_server() {
  as_wine "$wineserver" -p >/dev/null 2>&1 </dev/null
  for ((i = 0; i < start_tenths; i++)); do [[ -n $(server_pid) ]] && return 0; sleep 0.1; done
  echo "the Wine server of $WINEPREFIX did not start" >&2
  return 1
}
# Every process Wine runs in this prefix, the server included, in one kill:
# those of Wine's user whose environment names the prefix.
kill_prefix() {
  local pids pid
  mapfile -t pids < <(prefix_pids)
  ((${#pids[@]})) && kill -KILL "${pids[@]}" 2>/dev/null
  for pid in "${pids[@]}"; do test_wait_end "$pid" "$process_end_seconds"; done
}

# The workstation: a ZEMO platform, the stand-in registered as the tool, and
# saved to disk by a clean stop of the server, since a killed server loses
# what it has not written yet.
arrange_registry() {
  start_server || return 1
  workstation_platform && workstation_register 'C:\APP\FIREWALL\Firewall.exe' || { echo "reg add failed" >&2; return 1; }
  as_wine "$wineserver" -k >/dev/null 2>&1
  as_wine "$wineserver" -w >/dev/null 2>&1
}
# The tool folder and the delivery: FOLDER (a saved tool folder, or "" for an
# empty one with the stand-in) and DELIVERED (a version, or 0 for none).
arrange_files() {
  rm -rf "$tool" "$delivery" "$drive_c/data.ini"
  as_wine mkdir -p "$tool" "$delivery"
  if [[ -n $1 ]]; then
    as_wine cp -a "$1/." "$tool/"
  else
    as_wine cp "$STANDIN" "$tool/Firewall.exe"
  fi
  if (($2 != 0)); then as_wine cp "$scratch/v$2" "$delivery/data.vor"; fi
}
# One run from the delivery folder; with KIND and N, the server is killed at
# the N-th call of that kind in the tool folder. True when it was killed there;
# otherwise `unreached` says what happened instead.
run_updater() {  # [KIND N]
  unreached=
  start_server || { unreached="the Wine server did not start"; return 2; }
  local pid strace_pid= status=0 server=up
  pid=$(server_pid)
  if [[ -n ${1:-} ]]; then
    strace -q -p "$pid" -o "$scratch/strace.log" -e trace=$calls -e inject="$1":error=EIO:signal=SIGKILL:when="$2" \
      "${names[@]}" 2>/dev/null &
    strace_pid=$!
    for ((i = 0; i < start_tenths; i++)); do
      [[ $(awk '/^TracerPid:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) != 0 ]] && break
      sleep 0.1
    done
  fi
  (cd "$delivery" && timeout --kill-after=5 "$(scaled 120)" "${as_user[@]}" "$wine" "$UPDATER" SILENT \
    >/dev/null 2>&1 </dev/null) || status=$?
  [[ -n $strace_pid ]] || return 1
  # A server killed at the call ends strace too, once strace has written the
  # kill to its record: stopped before that, on a busy machine, it took a
  # stop for a run that went through. A server still up means the run went
  # through, and strace waits on it: that one is stopped at once.
  if test_wait_end "$pid" 0; then
    server=gone
    test_wait_end "$strace_pid" "$process_end_seconds"
  fi
  kill "$strace_pid" 2>/dev/null
  wait "$strace_pid" 2>/dev/null
  if ! grep -q "killed by SIGKILL" "$scratch/strace.log"; then
    unreached="the run ended with status $status, the server $server,"
    unreached+=" strace saw $(grep -cE '^[a-z0-9]+\(' "$scratch/strace.log") renames and deletes in the tool folder"
    return 1
  fi
  kill_prefix
  return 0
}

# whole_and_alone EXPECTED: after a whole run, the tool folder's
# configuration is EXPECTED ("version N", or "absent"), with no new or backup
# file beside it and no staging copy left in C:\.
whole_and_alone() {
  local after leftover left=
  after=$(describe)
  [[ $(whole_version "$tool/instfire.ini") == "$1" ]] || test_reason "expected $1 in place:$after"
  for leftover in "$tool/instfire.new" "$tool/instfire.bak" "$drive_c/data.ini"; do
    [[ -e $leftover ]] && left=1
  done
  [[ -z $left ]] || test_reason "left beside it:$after"
}

stops=0 second_runs=0
arrange_registry || { test_fail Arrange "the workstation could not be set up"; test_done; }
# One stop: the run killed at the N-th call of KIND with INSTALLED (a version,
# or 0) in place, its row checking what the kill left, then a row for each
# second run from there. False when the run went through without reaching
# that call.
stop_at() {  # INSTALLED KIND N
  local installed=$1 kind=$2 n=$3 start fresh=$scratch/fresh-$1 name at_stop
  start=$([[ $installed == 0 ]] && echo WithNothingInstalled || echo WithAnInstalledConfiguration)
  if [[ ! -d $fresh ]]; then
    mkdir -p "$fresh" && cp "$STANDIN" "$fresh/Firewall.exe"
    ((installed)) && cp "$scratch/v$installed" "$fresh/instfire.ini"
  fi
  arrange_files "$fresh" 4
  run_updater "$kind" "$n" || return 1
  stops=$((stops + 1))
  name=$start.${kind%%,*}$n
  at_stop=$scratch/stop-$installed-${kind%%,*}$n
  mkdir -p "$at_stop" && cp -a "$tool/." "$at_stop/"
  test_row "$name" whole_at_stop "$installed"
  for delivered in 4 0 2; do
    second_runs=$((second_runs + 1))
    test_row "$name.ThenDelivered$delivered" second_run "$at_stop" "$delivered"
  done
  return 0
}
# whole_at_stop INSTALLED: as the kill left it, the tool folder holds the old
# configuration (INSTALLED) or the new one whole, or the old one whole under
# the backup name.
whole_at_stop() {
  local ini bak
  ini=$(whole_version "$tool/instfire.ini") bak=$(whole_version "$tool/instfire.bak")
  if [[ $ini != absent ]]; then
    [[ $ini == "version 4" || ($1 != 0 && $ini == "version $1") ]] ||
      test_reason "at the stop the configuration is not whole:$(describe)"
  elif (($1)) && [[ $bak != "version $1" ]]; then
    test_reason "at the stop the old configuration is neither in place nor whole under the backup name:$(describe)"
  fi
}
# second_run AT_STOP DELIVERED: a whole run from the tool folder a kill left
# (saved in AT_STOP) with DELIVERED (a version, or 0 for none) leaves the
# newest configuration that was ever whole, whole, with nothing beside it.
second_run() {
  local whole newest
  whole=$(whole_version "$1/instfire.ini")
  [[ $whole != absent ]] || whole=$(whole_version "$1/instfire.bak")
  whole=${whole#version }
  [[ $whole =~ ^[0-9]+$ ]] || whole=0
  arrange_files "$1" "$2"
  run_updater
  newest=$((whole > $2 ? whole : $2))
  whole_and_alone "$([[ $newest == 0 ]] && echo absent || echo "version $newest")"
}

if [[ -n ${KILLED_RUN_STOPS:-} ]]; then
  # A chosen few, where every stop costs a minute (the emulated PC):
  # INSTALLED:KIND:N, for instance 3:rename:2.
  for stop in $KILLED_RUN_STOPS; do
    IFS=: read -r installed kind n <<<"$stop"
    for full in "${kinds[@]}"; do [[ ${full%%,*} == "$kind" ]] && kind=$full; done
    stop_at "$installed" "$kind" "$n" || test_fail "Stop$stop" "the run went through without reaching $stop: $unreached"
  done
else
  # Every rename and delete in turn, with a configuration installed and without.
  for installed in 3 0; do
    for kind in "${kinds[@]}"; do
      for ((n = 1; ; n++)); do
        stop_at "$installed" "$kind" "$n" && continue
        echo "-- installed $installed, ${kind%%,*} $n not reached: $unreached"
        break
      done
    done
  done
fi
# A read-only delivery passes its mark to the staging copy, C:\data.ini,
# until the run clears it: killed at that reset, a run leaves C:\data.ini
# read-only. The run is held at its first change to the marks of C:\data.ini
# (Wine changes them in the program's own process: the mode of the file, its
# extended attributes) and killed there; the next run, with the same delivery,
# must install it and leave nothing beside it.
killed_at_staging_reset() {
  local staging=$drive_c/data.ini strace_pid i
  rm -rf "$scratch/at-reset" "$scratch/at-reset.data.ini"
  arrange_files "$scratch/fresh-3" 4
  chmod a-w "$delivery/data.vor"
  start_server || test_reason "the Wine server did not start" || return
  : >"$scratch/reset.log"
  (cd "$delivery" && exec strace -f -q -o "$scratch/reset.log" \
    -e trace=chmod,fchmod,fchmodat,setxattr,fsetxattr,lsetxattr \
    -e inject=chmod,fchmod,fchmodat,setxattr,fsetxattr,lsetxattr:error=EIO:signal=SIGKILL:when=1 \
    -P "$staging" -P "$WINEPREFIX/dosdevices/c:/data.ini" "${as_user[@]}" "$wine" "$UPDATER" SILENT \
    >/dev/null 2>&1 </dev/null) &
  strace_pid=$!
  # strace follows the processes Wine starts beside the program too: once the
  # program is killed, they go with the rest of the prefix.
  for ((i = 0; i < $(scaled 120) * 10; i++)); do
    grep -q "killed by SIGKILL" "$scratch/reset.log" && break
    test_wait_end "$strace_pid" 0 && break
    sleep 0.1
  done
  kill_prefix
  test_wait_end "$strace_pid" "$process_end_seconds" || kill -KILL "$strace_pid" 2>/dev/null
  wait "$strace_pid" 2>/dev/null
  grep -q "killed by SIGKILL" "$scratch/reset.log" ||
    test_reason "the run was not stopped at a change to the marks of C:\\data.ini:$(describe)" || return
  # What the kill left, for the second run.
  mkdir -p "$scratch/at-reset" && cp -a "$tool/." "$scratch/at-reset/"
  [[ ! -e $staging ]] || cp -a "$staging" "$scratch/at-reset.data.ini"
  [[ -e $staging && -z $(find "$staging" -perm /222) ]] ||
    test_reason "the killed run left no read-only C:\\data.ini:$(describe)"
}
# The second run, from what the kill left, the same delivery still read-only.
then_delivered_after_reset() {
  arrange_files "$scratch/at-reset" 4
  [[ ! -e $scratch/at-reset.data.ini ]] || cp -a "$scratch/at-reset.data.ini" "$drive_c/data.ini"
  chmod a-w "$delivery/data.vor"
  run_updater
  whole_and_alone "version 4"
}
if [[ -z ${KILLED_RUN_STOPS:-} ]]; then
  [[ -d $scratch/fresh-3 ]] || { mkdir -p "$scratch/fresh-3" && cp "$STANDIN" "$scratch/fresh-3/Firewall.exe" &&
    cp "$scratch/v3" "$scratch/fresh-3/instfire.ini"; }
  test_row KilledAtTheStagingFilesReset killed_at_staging_reset
  # Only a run killed there leaves something for a second run to mend.
  [[ -d $scratch/at-reset ]] && test_row KilledAtTheStagingFilesReset.ThenDelivered4 then_delivered_after_reset
fi
as_wine "$wineserver" -k >/dev/null 2>&1
echo "== killed runs on Wine's files: $stops stops, $second_runs second runs"
# A run in which no stop was reached has tested nothing.
((stops > 0)) || test_fail Stops "no run reached a rename or a delete in the tool folder"
test_done
