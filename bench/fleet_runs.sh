#!/usr/bin/env bash
# The fleet bench's runs, the same on the host (under wine64, scripts/bench)
# and in the emulated PC (the shipped PE32 under a 32-bit Wine, tests/pe32/job's
# program "fleet"): UpdaterCheck.exe /summary over a folder of FILES machines'
# lines against a baseline that only lists, opens and reads every file once,
# in a warm prefix whose server is up (WINEPREFIX).
#   bench/fleet_runs.sh WORK CHECK BASELINE FILES RUNS TIMES
# WORK: the folder in the prefix (a Unix path) the programs are copied to and
# the lines are made in: one line per machine, as the check writes it, in
# the name of Wine's user, who owns the files, in every verdict and with
# notes. Runs of the two programs alternate, RUNS of each after one thrown
# away. Writes to TIMES a line per timed run, "fleet PROGRAM MILLISECONDS",
# the peak memory of each run, "fleet-memory PROGRAM KIB" (the Wine
# process's resident set at its highest), and "fleet load L" at the start and
# the end (bench/figures.sh reads them).
# WINE_LOADER and WINE_AS_USER as scripts/workstation.sh reads them.
set -uo pipefail
if (($# != 6)); then
  echo "usage: $0 WORK CHECK BASELINE FILES RUNS TIMES" >&2
  exit 2
fi
work=$1 check=$2 baseline=$3 files=$4 runs=$5 times=$6
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../scripts
[[ -f $here/workstation.sh ]] && scripts=$here
source "$scripts/time-scale.sh"
source "$scripts/workstation.sh"
fail() {
  echo "bench/fleet_runs.sh: $*" >&2
  exit 1
}
load() { cut -d' ' -f1 /proc/loadavg; }

rm -rf "$work"
mkdir -p "$work/lines"
cp "$check" "$work/UpdaterCheck.exe" && cp "$baseline" "$work/fleet_baseline.exe" || fail "cannot copy the programs to $work"
workstation_own "$work"
windows_work="C:\\${work#"$WINEPREFIX/drive_c/"}"
windows_work=${windows_work//\//\\}

# The check's own line on this machine, its account the files' owner.
template=$(cd "$work" && timeout "$(scaled 300)" "${workstation_as_user[@]}" "$workstation_loader" \
  "$windows_work\\UpdaterCheck.exe" /json </dev/null 2>/dev/null | tr -d '\r')
[[ $template == '{"format":2,'* ]] || fail "UpdaterCheck.exe /json printed no line: $template"
# FILES lines, WS-00001 ... in turn up to date, would install, not
# applicable and would fail with notes: one awk, as Wine's user.
# The template from the environment: awk's -v would undo its escapes.
FLEET_TEMPLATE=$template as_wine awk -v files="$files" -v folder="$work/lines" 'BEGIN {
  template = ENVIRON["FLEET_TEMPLATE"]
  verdicts[0] = "\"verdict\":\"up-to-date\",\"delivered\":4,\"installed\":4,\"reasons\":[\"up-to-date\"]"
  verdicts[1] = "\"verdict\":\"would-install\",\"delivered\":4,\"installed\":3,\"reasons\":[\"would-install\"]"
  verdicts[2] = "\"verdict\":\"not-applicable\",\"delivered\":null,\"installed\":null,\"reasons\":[\"not-zemo\"]"
  verdicts[3] = "\"verdict\":\"would-fail\",\"delivered\":4,\"installed\":3,\"reasons\":[\"tool-folder-missing\",\"lone-backup\"]"
  for (i = 1; i <= files; i++) {
    name = sprintf("WS-%05d", i)
    line = template
    sub(/"computer":"[^"]*"/, "\"computer\":\"" name "\"", line)
    sub(/"verdict":.*,"left"/, verdicts[i % 4] ",\"left\"", line)
    file = folder "/" name ".json"
    printf "%s\r\n", line > file
    close(file)
  }
}' || fail "cannot make the $files lines in $work/lines"
[[ $(find "$work/lines" -name '*.json' | wc -l) == "$files" ]] || fail "not $files lines in $work/lines"

# One run of a program over the lines, its time and its peak memory: GNU
# time's where the machine has it, else the resident set's high-water mark,
# read until the process ends.
run() {
  local program=$1 start end peak=0 pid status
  start=$(date +%s%N)
  if [[ -x /usr/bin/time ]]; then
    (cd "$work" && /usr/bin/time -f %M -o "$work/peak" timeout "$(scaled 1800)" "${workstation_as_user[@]}" \
      "$workstation_loader" "$windows_work\\$program" "${@:2}" </dev/null >/dev/null 2>&1)
    peak=$(tail -1 "$work/peak")
  else
    (cd "$work" && exec "${workstation_as_user[@]}" "$workstation_loader" "$windows_work\\$program" "${@:2}" \
      </dev/null >/dev/null 2>&1) &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
      status=$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$pid/status" 2>/dev/null)
      [[ -n $status ]] && peak=$status
      sleep 0.05
    done
    wait "$pid"
  fi
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $peak"
}

: >"$times" || fail "cannot write $times"
echo "fleet load $(load)" >>"$times"
for ((i = 0; i < runs + 1; i++)); do
  for program in UpdaterCheck.exe fleet_baseline.exe; do
    if [[ $program == UpdaterCheck.exe ]]; then
      result=$(run "$program" /summary "$windows_work\\lines")
    else
      result=$(run "$program" "$windows_work\\lines")
    fi
    ((i < 1)) && continue
    echo "fleet $program ${result% *}" >>"$times"
    echo "fleet-memory $program ${result#* }" >>"$times"
  done
done
echo "fleet load $(load)" >>"$times"
# What the summary said of the folder, once, for the record.
(cd "$work" && "${workstation_as_user[@]}" "$workstation_loader" "$windows_work\\UpdaterCheck.exe" /summary \
  "$windows_work\\lines" </dev/null 2>&1 | tr -d '\r' | head -8) >"$times.summary"
[[ -n ${FLEET_KEEP_LINES:-} ]] || rm -rf "$work/lines"
