#!/usr/bin/env bash
# The bench's runs, the same on the host (under wine64, scripts/bench) and in
# the emulated PC (the shipped PE32 under a 32-bit Wine, tests/pe32/job's
# program "bench"): Updater.exe against its baseline on a ZEMO workstation in
# a warm prefix whose server is up (WINEPREFIX), the firewall tool's stand-in
# registered on drive E:.
#   bench/runs.sh WORK UPDATER BASELINE STANDIN RUNS TIMES
# WORK: the folder in the prefix (a Unix path) the two programs are copied to
# and run from, data.vor beside them. Both must first do the whole update
# (the delivered configuration installed, the tool started once, the staging
# file removed), or nothing is timed. Then two cases: an installation already
# up to date, and a full update whose tool ends at once; runs of the two
# programs alternate, RUNS of each after two thrown away. Writes to TIMES a
# line per timed run, "CASE PROGRAM MILLISECONDS", and "CASE load L" at the
# start and the end of each case (bench/figures.sh reads them).
# WINE_LOADER and WINE_AS_USER as scripts/workstation.sh reads them.
set -uo pipefail
if (($# != 6)); then
  echo "usage: $0 WORK UPDATER BASELINE STANDIN RUNS TIMES" >&2
  exit 2
fi
work=$1 updater=$2 baseline=$3 standin=$4 runs=$5 times=$6
# Beside the script in the PC's run folder; in the source tree on the host.
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../scripts
[[ -f $here/workstation.sh ]] && scripts=$here
source "$scripts/time-scale.sh"
source "$scripts/workstation.sh"
fail() {
  echo "bench/runs.sh: $*" >&2
  exit 1
}

tool_dir=$WINEPREFIX/drive_e/APP/FIREWALL
workstation_clear
workstation_platform && workstation_register 'E:\APP\FIREWALL\firewall_standin.exe' ||
  fail "Wine's reg could not write the workstation's registry values in $WINEPREFIX"
workstation_tool "$tool_dir" "$standin"
cp "$standin" "$tool_dir/firewall_standin.exe" || fail "cannot copy $standin to $tool_dir"
rm -rf "$work"
mkdir -p "$work"
cp "$updater" "$work/Updater.exe" && cp "$baseline" "$work/update_baseline.exe" || fail "cannot copy the programs to $work"
workstation_own "$tool_dir" "$work"
# Written as Wine's user, so that the updater may replace what it finds there.
stamp() { printf '[VERSION]\r\nVERSION=%s\r\n' "$1" | as_wine tee "$2" >/dev/null; }
# One run of a program from the folder that holds data.vor; stopped at a
# limit that only a hung run meets.
run() { (cd "$work" && timeout "$(scaled 300)" "${workstation_as_user[@]}" "$workstation_loader" "$1" SILENT \
  </dev/null >/dev/null 2>&1); }
load() { cut -d' ' -f1 /proc/loadavg; }

record=$WINEPREFIX/drive_c/firewall-record.txt
stamp 2 "$work/data.vor"
for program in Updater.exe update_baseline.exe; do
  stamp 1 "$tool_dir/instfire.ini"
  rm -f "$record"
  run "$program"
  if ! grep -q 'VERSION=2' "$tool_dir/instfire.ini" || [[ $(grep -c '^ended=' "$record" 2>/dev/null) != 1 ]] ||
    [[ -e $WINEPREFIX/drive_c/data.ini ]]; then
    fail "$program did not do the update case"
  fi
done

: >"$times" || fail "cannot write $times"
# case, delivered stamp: the installed stamp is 1 before every run.
for case in up-to-date:1 update:2; do
  name=${case%%:*}
  echo "$name load $(load)" >>"$times"
  stamp "${case#*:}" "$work/data.vor"
  for ((i = 0; i < runs + 2; i++)); do
    for program in Updater.exe update_baseline.exe; do
      stamp 1 "$tool_dir/instfire.ini"
      start=$(date +%s%N)
      run "$program"
      end=$(date +%s%N)
      ((i < 2)) || echo "$name $program $(((end - start) / 1000000))" >>"$times"
    done
  done
  echo "$name load $(load)" >>"$times"
done
workstation_clear
