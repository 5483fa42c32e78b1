#!/usr/bin/env bash
# scripts/time-scale.sh: every scripted wait and limit of the tests goes
# through `scaled`. Read wrongly, the scale leaves each at the quiet machine's
# value and every test still passes there, so each row gives the exact
# result. The rows are the C++ reader's too (time_scale_cases.txt beside this
# script, which tests/win32/time_scale_test.cpp builds in).
set -uo pipefail
here=$(dirname "$0")
source "$here/../../scripts/time-scale.sh"
source "$here/../lib/test-lib.sh"
test_suite TimeScale
# scaled_as SCALE SECONDS EXPECTED; SCALE "-" leaves the variable unset.
scaled_as() {
  local got
  if [[ $1 == - ]]; then
    got=$(unset UPDATER_TEST_TIME_SCALE; scaled "$2")
  else
    got=$(UPDATER_TEST_TIME_SCALE=$1 scaled "$2")
  fi
  [[ $got == "$3" ]] || test_reason "scaled $2 at UPDATER_TEST_TIME_SCALE=\"$1\" gave \"$got\", expected $3"
}

# The shared rows: `"TEXT" SCALE`, `"TEXT" not set` or `- not set`.
shared=0
while IFS= read -r line; do
  [[ -z $line || $line == \#* ]] && continue
  if [[ $line =~ ^-[[:space:]]+(.*)$ ]]; then
    text=- scale=${BASH_REMATCH[1]}
  elif [[ $line =~ ^\"([^\"]*)\"[[:space:]]+(.*)$ ]]; then
    text=${BASH_REMATCH[1]} scale=${BASH_REMATCH[2]}
  else
    test_fail "the shared rows" "a line of time_scale_cases.txt that is no row: $line"
    continue
  fi
  if [[ $scale == "not set" ]]; then
    expected=120
  else
    expected=$(awk -v s="$scale" 'BEGIN { printf "%.0f\n", 120 * s }')
  fi
  test_row "\"$text\" ($scale)" scaled_as "$text" 120 "$expected"
  shared=$((shared + 1))
done <"$here/time_scale_cases.txt"
((shared > 0)) || test_fail "the shared rows" "no rows read from time_scale_cases.txt"

# What whole seconds need beyond the shared rows: rounded to the nearest, at
# least 1, and a limit handed to timeout and sleep in whole digits, never
# "1.2e+11".
test_row "rounded to nearest" scaled_as 0.25 6 2
test_row "large" scaled_as 1000000000 120 120000000000
# A small scale never turns a limit off: timeout takes 0 for no limit.
test_row "rounds below a second, kept at 1" scaled_as 0.1 2 1
test_row "far below a second, kept at 1" scaled_as 0.001 120 1
# time_scale itself, as scripts/test-pe32 reads its own scale with a default.
with_default() {
  [[ $(time_scale 2.5 6) == 2.5 && $(time_scale "" 6) == 6 && $(time_scale 6x 6) == 6 ]] ||
    test_reason "2.5 gave $(time_scale 2.5 6), empty $(time_scale "" 6), 6x $(time_scale 6x 6) with default 6"
}
test_row "time_scale with a default" with_default
echo "($shared rows shared with the C++ reader)"
test_done
