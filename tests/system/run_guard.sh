#!/usr/bin/env bash
# The run guard on Wine's kernel objects, with the real Updater.exe: a run
# holds Global\ZemoFirewallUpdater from its staging copy to its staging
# delete and never while the firewall tool runs; a run that finds it held
# waits its turn, and past the program's limit (two minutes) ends silently,
# touching nothing. One result line per row (tests/lib/test-lib.sh), and a
# count.
#   run_guard.sh UPDATER STANDIN GUARD_PROBE RUN_AND_ANSWER [ROW...]
# In the test prefix (UPDATER_WINEPREFIX, else build/wineprefix), its server
# up. ROW names rows to run (default all); EndsAtTheLimit waits two minutes.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
updater=$(realpath "$1") standin=$(realpath "$2") probe=$(realpath "$3") answer=$(realpath "$4")
shift 4
export WINEPREFIX=${UPDATER_WINEPREFIX:-$root/build/wineprefix} WINEDEBUG=-all
source "$root/scripts/time-scale.sh"
source "$root/scripts/workstation.sh"
source "$root/tests/lib/test-lib.sh"
test_suite RunGuard
guard='Global\ZemoFirewallUpdater'
tool_event=UpdaterGuardTestTool
delivery=$WINEPREFIX/drive_c/run-guard
tool_dir=$WINEPREFIX/drive_e/APP/FIREWALL
record=$WINEPREFIX/drive_c/firewall-record.txt
scratch=$(mktemp -d)
chmod 755 "$scratch"
holder="" background=()
# Every process this script starts carries its mark, Wine's included: Wine's
# loader does not keep the pid that started it.
export RUN_GUARD_MARK=$$
stop_marked() {
  local pids
  mapfile -t pids < <(grep -lsxz "RUN_GUARD_MARK=$$" /proc/[0-9]*/environ | cut -d/ -f3)
  for pid in "${pids[@]}"; do
    [[ $pid == "$$" || $pid == "$BASHPID" || $(cat "/proc/$pid/comm" 2>/dev/null) == wineserver ]] || kill -KILL "$pid" 2>/dev/null
  done
}
cleanup() {
  stop_marked
  wait 2>/dev/null
  rm -rf "$scratch" "$delivery"
  workstation_clear
}
trap cleanup EXIT

# start_run NAME [SILENT]: Updater.exe from the delivery folder NAME through
# run_and_answer (which answers its boxes and prints them and the exit code),
# in the background; its output in $scratch/NAME.out. Sets run_pid.
start_run() {
  cp "$updater" "$delivery/$1/Updater.exe"
  (cd "$delivery/$1" && exec "${workstation_as_user[@]}" "$workstation_loader" "$answer" \
    "C:\\run-guard\\$1\\Updater.exe" ${2:-} >"$scratch/$1.out" 2>/dev/null </dev/null) &
  run_pid=$!
}
# hold: another process holds the guard under its global name.
hold() {
  as_wine "$workstation_loader" "$probe" hold "$guard" UpdaterGuardTestHolder >"$scratch/holder.out" 2>/dev/null </dev/null &
  holder=$!
  local deadline=$((SECONDS + $(scaled 20)))
  until grep -q '^held' "$scratch/holder.out"; do
    ((SECONDS < deadline)) && kill -0 "$holder" 2>/dev/null || test_reason "the test could not take the guard" || return
    sleep 0.2
  done
}
# let_go: the holder ends without releasing it, as a killed run does.
let_go() {
  wine_as_user "$probe" signal UpdaterGuardTestHolder >/dev/null 2>&1 </dev/null
  test_wait_end "$holder" "$(scaled 20)"
  holder=""
}
probe() { wine_as_user "$probe" probe "$guard" 2>/dev/null </dev/null | tr -d '\r'; }
# What a run left: the installed version, the staging file, its output.
outcome() {
  echo "installed $(version_of "$tool_dir/instfire.ini"); staging file $([[ -e $WINEPREFIX/drive_c/data.ini ]] && echo left || echo gone)"
}
# A fresh workstation: version 1 installed, the tool registered with ARGS.
fresh() {
  rm -rf "$delivery" "$record"
  workstation_set_up "$standin" 1 "E:\\APP\\FIREWALL\\Firewall.exe $1" || test_reason "set-up failed" || return
}

# A run held in its staging copy (strace holds its first read of data.vor)
# holds the guard, and another process finds it there under its global name.
row_FoundUnderItsGlobalNameWhileARunHoldsIt() {
  fresh -q || return 1
  workstation_deliver "$delivery/held" 2
  local copy=$delivery/held/data.vor seen=""
  cp "$updater" "$delivery/held/Updater.exe"
  (cd "$delivery/held" && exec strace -f -qq -o /dev/null -e trace=read -P "$copy" \
    -e inject=read:delay_enter="$(scaled 6)s":when=1 "${workstation_as_user[@]}" "$workstation_loader" "$answer" \
    'C:\run-guard\held\Updater.exe' SILENT >"$scratch/held.out" 2>/dev/null </dev/null) &
  run_pid=$!
  # Looked for until the run has ended: on a busy machine Wine may take longer
  # to reach the staging copy than the copy is held there.
  local deadline=$((SECONDS + $(scaled 40)))
  while ((SECONDS < deadline)) && kill -0 "$run_pid" 2>/dev/null; do
    seen=$(probe)
    [[ $seen == held ]] && break
    sleep 0.2
  done
  test_wait_end "$run_pid" "$(scaled 40)" || test_reason "the run did not end" || return
  [[ $seen == held ]] || test_reason "while the run was held in its staging copy, $guard was: ${seen:-never probed}" || return
  [[ $(outcome) == "installed 2; staging file gone" ]] || test_reason "afterwards: $(outcome)" || return
}

# While one run's tool runs (until the test lets it end), the next run takes
# the guard at once and installs its own delivery.
row_NextRunInstallsAtOnceWhileAToolRuns() {
  fresh "--sleep=$(scaled 300)000 --until=$tool_event" || return 1
  workstation_deliver "$delivery/first" 2
  workstation_deliver "$delivery/second" 3
  start_run first SILENT
  local first=$run_pid deadline=$((SECONDS + $(scaled 20)))
  until grep -q '^started=' "$record" 2>/dev/null; do
    ((SECONDS < deadline)) || test_reason "the first run's tool never started: $(outcome)" || return
    sleep 0.2
  done
  workstation_register 'E:\APP\FIREWALL\Firewall.exe -q'
  start_run second SILENT
  local second=$run_pid ok=1
  test_wait_end "$second" "$(scaled 20)" || test_reason "the second run did not end while the first run's tool ran: $(outcome)" || ok=
  kill -0 "$first" 2>/dev/null || test_reason "the first run ended before its tool was let go" || ok=
  wine_as_user "$probe" signal "$tool_event" >/dev/null 2>&1 </dev/null
  test_wait_end "$first" "$(scaled 20)" || test_reason "the first run did not end once its tool ended" || ok=
  [[ -n $ok ]] || return 1
  [[ $(tr -d '\r' <"$scratch/second.out") == "exit code 0" ]] || test_reason "the second run: $(cat "$scratch/second.out")" || return
  [[ $(outcome) == "installed 3; staging file gone" ]] || test_reason "afterwards: $(outcome)" || return
}

# A run that finds the guard held waits, touching nothing, and once it is
# let go (here by a process killed holding it) installs.
row_WaitsItsTurnThenInstalls() {
  fresh -q || return 1
  workstation_deliver "$delivery/waiting" 2
  hold || return 1
  start_run waiting SILENT
  sleep 3
  kill -0 "$run_pid" 2>/dev/null || test_reason "the run ended at once while the guard was held: $(outcome)" || return
  [[ $(outcome) == "installed 1; staging file gone" ]] || test_reason "while it waited: $(outcome)" || return
  let_go
  test_wait_end "$run_pid" "$(scaled 20)" || test_reason "the run did not end once the guard was let go" || return
  [[ $(outcome) == "installed 2; staging file gone" ]] || test_reason "afterwards: $(outcome)" || return
}

# Held past the program's limit of two minutes: the run still waits well
# before it, ends silently (no box, exit code 0) after it, touching nothing.
row_EndsAtTheLimit() {
  fresh -q || return 1
  workstation_deliver "$delivery/limit" 2
  hold || return 1
  start_run limit
  local started=$SECONDS
  # Its wait began after this start: at 110 s it waits still, however busy
  # the machine.
  sleep 110
  kill -0 "$run_pid" 2>/dev/null || test_reason "ended after $((SECONDS - started)) s, before the limit" || return
  [[ $(outcome) == "installed 1; staging file gone" ]] || test_reason "while it waited: $(outcome)" || return
  test_wait_end "$run_pid" "$((10 + $(scaled 30)))" || test_reason "still waiting $((SECONDS - started)) s after its start" || return
  ((SECONDS - started >= 119)) || test_reason "ended after $((SECONDS - started)) s, before the limit" || return
  [[ $(tr -d '\r' <"$scratch/limit.out") == "exit code 0" ]] || test_reason "it showed: $(cat "$scratch/limit.out")" || return
  [[ $(outcome) == "installed 1; staging file gone" ]] || test_reason "afterwards: $(outcome)" || return
  echo "run_guard: ended $((SECONDS - started)) s after its start"
}

# guarded ROW: the row's function, then what it may have left: the holder
# of the guard, the marked processes.
guarded() {
  local status=0
  test_start "$1"
  "row_$1" || status=$?
  [[ -z $holder ]] || let_go
  stop_marked
  wait 2>/dev/null
  return "$status"
}
rows=("$@")
((${#rows[@]})) || rows=(FoundUnderItsGlobalNameWhileARunHoldsIt NextRunInstallsAtOnceWhileAToolRuns
  WaitsItsTurnThenInstalls EndsAtTheLimit)
for row in "${rows[@]}"; do
  test_row "$row" guarded "$row"
done
test_done
