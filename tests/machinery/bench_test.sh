#!/usr/bin/env bash
# bench/figures.sh over known times files: the figures scripts/bench prints,
# from the host's runs and the emulated PC's alike. Read wrongly, a ratio is
# taken from the wrong runs or the wrong middle, a busy machine's figure is
# given as meaning something, or runs that stopped part way are given a ratio.
set -uo pipefail
here=$(dirname "$0")
source "$here/../lib/test-lib.sh"
source "$here/../../bench/figures.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# verdict STATUS MUST MUST_NOT UPDATER BASELINE LOADS [LOAD:CORES...]: a
# times file for case up-to-date, with UPDATER's and BASELINE's times and the
# case's LOADS (comma lists), read on 2 cores with as many runs as UPDATER
# has times; the verdict must end with STATUS, print a line matching MUST and
# none matching MUST_NOT (- for none). Every file also holds another case's
# runs, another program's and a line that is no time, none of which count.
verdict() {
  local status=$1 must=$2 must_not=$3 updater=$4 baseline=$5 loads=$6 file=$scratch/times.txt got output
  shift 6
  {
    tr ',' '\n' <<<"$loads" | sed 's/^/up-to-date load /'
    tr ',' '\n' <<<"$updater" | grep . | sed 's/^/up-to-date Updater.exe /'
    tr ',' '\n' <<<"$baseline" | grep . | sed 's/^/up-to-date update_baseline.exe /'
    printf '%s\n' "update Updater.exe 99999" "update update_baseline.exe 1" "update load 9.0" \
      "up-to-date firewall_standin.exe 99999" "up-to-date Updater.exe killed"
  } >"$file"
  output=$(bench_verdict "case" "$file" up-to-date "$(tr ',' '\n' <<<"$updater" | grep -c .)" 2 "$@")
  got=$?
  if ((got != status)) || ! grep -qE -- "$must" <<<"$output" || { [[ $must_not != - ]] && grep -qE -- "$must_not" <<<"$output"; }; then
    test_reason "status $got (expected $status), printed:"$'\n'"$output" \
      "expected a line matching '$must'$([[ $must_not != - ]] && echo " and none matching '$must_not'")"
  fi
}

quiet=0.5,0.8
# The ratio of the medians, held to the target, at it included.
test_row "equal" verdict 0 "ratio 1\.000 \(target <= 1\.10\) ok" "busy" 100,100,100 100,100,100 $quiet
test_row "at the target" verdict 0 "ratio 1\.100 .* ok$" - 110,110,110 100,100,100 $quiet
test_row "over the target" verdict 1 "ratio 1\.200 .* MISSED$" - 120,120,120 100,100,100 $quiet
# The middle of the sorted times: numbers, not text ("10000" < "900" as text).
test_row "median sorted as numbers" verdict 0 "Updater +1000\.0 ms, baseline +1000\.0 ms \(median of 3 each\)" - \
  10000,900,1000 1000,1000,1000 $quiet
test_row "median of an even count" verdict 0 "Updater +101\.0 ms, baseline +100\.0 ms \(median of 4 each\)" - \
  100,90,102,140 100,100,100,100 $quiet
test_row "one slow run does not move the median" verdict 0 "ratio 1\.000 .* ok$" "busy" 100,100,100,100,5000 \
  100,100,100,100,100 $quiet
# A busy machine: the figure stands, with the word that it means nothing.
test_row "load over the cores at the start" verdict 0 "busy \(load up to 2\.5 on 2 cores" - 100,100,100 100,100,100 2.5,0.5
test_row "load over the cores at the end" verdict 0 "busy \(load up to 3\.1 on 2 cores" - 100,100,100 100,100,100 0.5,3.1
# The emulated PC's own load on its processors, the host's on its own.
test_row "the host's load over its cores" verdict 0 "busy \(load up to 16\.2 on 15 cores" - 100,100,100 100,100,100 $quiet 1.0:15 \
  16.2:15
test_row "the host's load within its cores" verdict 0 "ok$" "busy" 100,100,100 100,100,100 $quiet 1.0:15 6.2:15
test_row "the PC's load over its own cores" verdict 0 "busy \(load up to 2\.5 on 2 cores" - 100,100,100 100,100,100 2.5,0.5 \
  6.0:15 6.0:15
test_row "load at the cores is not busy" verdict 0 "ok$" "busy" 100,100,100 100,100,100 2,2 2.0:2
test_row "rounds spread wide" verdict 0 "rounds spread 60% and 0%" - 50,150,100,70,130 100,100,100,100,100 $quiet
test_row "the baseline's rounds spread" verdict 0 "rounds spread 0% and 21%" - 100,100,100,100,100 79,90,100,111,120 $quiet
test_row "rounds spread at the limit" verdict 0 "ok$" "busy" 80,90,100,110,120 100,100,100,100,100 $quiet
# Runs that stopped part way get no ratio.
test_row "a program's runs missing" verdict 1 "MISSED: 0 timed runs of update_baseline.exe recorded in .*, 3 expected" \
  "ratio" 100,100,100 "" $quiet
test_row "fewer runs of one program" verdict 1 "MISSED: 2 timed runs of update_baseline.exe recorded in .*, 3 expected" \
  "ratio" 100,100,100 100,100 $quiet

# fleet_row NAME STATUS MUST SUMMARY BASELINE MEMORY: the fleet bench's
# figures over 1000 files, the summary's and the baseline's times and the
# summary's peak memories (KiB, comma lists), a quiet machine of 2 cores.
fleet_row() {
  local name=$1 status=$2 must=$3 file=$scratch/fleet-times.txt got output
  {
    echo "fleet load 0.5"
    tr ',' '\n' <<<"$4" | grep . | sed 's/^/fleet UpdaterCheck.exe /'
    tr ',' '\n' <<<"$5" | grep . | sed 's/^/fleet fleet_baseline.exe /'
    tr ',' '\n' <<<"$6" | grep . | sed 's/^/fleet-memory UpdaterCheck.exe /'
    printf '%s\n' "fleet-memory fleet_baseline.exe 99999999" "up-to-date Updater.exe 99999" "fleet load 0.8"
  } >"$file"
  output=$(bench_fleet_verdict "fleet" "$file" 1000 "$(tr ',' '\n' <<<"$4" | grep -c .)" 2)
  got=$?
  if ((got != status)) || ! grep -qE -- "$must" <<<"$output"; then
    test_fail "fleet: $name" "status $got (expected $status), printed:"$'\n'"$output" "expected a line matching '$must'"
  else
    test_pass "fleet: $name"
  fi
}
fleet_row "at the target" 0 "ratio 1\.300 \(target <= 1\.30\) ok" 130,130,130 100,100,100 1000,2000,1500
fleet_row "over the target" 1 "ratio 1\.400 .* MISSED$" 140,140,140 100,100,100 1000,2000,1500
fleet_row "the highest peak at the limit" 0 "peak 64\.0 MiB .* ok$" 100,100,100 100,100,100 1000,65536,1500
fleet_row "a peak over the limit" 1 "peak 64\.0 MiB .* MISSED$" 100,100,100 100,100,100 1000,65537,1500
fleet_row "no peak recorded" 1 "peak 0\.0 MiB .* MISSED$" 100,100,100 100,100,100 ""
# In the emulated PC the ratio is told and held to nothing; the peak still is.
bench_fleet_max_ratio='' fleet_row "no ratio target" 0 "ratio 1\.500 \(no target\) ok$" 150,150,150 100,100,100 1000
bench_fleet_max_ratio='' fleet_row "no ratio target, a peak over" 1 "peak .* MISSED$" 150,150,150 100,100,100 70000
fleet_row "the baseline's runs missing" 1 "MISSED: 0 timed runs of fleet_baseline.exe" 100,100,100 "" 1000

test_done
