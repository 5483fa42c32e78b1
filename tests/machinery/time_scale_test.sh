#!/usr/bin/env bash
# scripts/time-scale.sh: every scripted wait and limit of the tests goes
# through `scaled`. Read wrongly, the scale leaves each at the quiet machine's
# value and every test still passes there, so each row gives the exact
# result. The same cases as ScaledMs' table (tests/win32/time_scale_test.cpp).
set -uo pipefail
source "$(dirname "$0")/../../scripts/time-scale.sh"
rows=0 bad_rows=0
# row NAME SCALE SECONDS EXPECTED; SCALE "-" leaves the variable unset.
row() {
  local got
  rows=$((rows + 1))
  if [[ $2 == - ]]; then
    got=$(unset UPDATER_TEST_TIME_SCALE; scaled "$3")
  else
    got=$(UPDATER_TEST_TIME_SCALE=$2 scaled "$3")
  fi
  if [[ $got != "$4" ]]; then
    echo "FAILED $1: scaled $3 at UPDATER_TEST_TIME_SCALE=\"$2\" gave \"$got\", expected $4"
    bad_rows=$((bad_rows + 1))
  fi
}
#   name                 scale         seconds  expected
row "not set"            -             120      120
row "empty"              ""            120      120
row "whole"              3             120      360
row "decimal"            1.5           120      180
row "below one"          0.25          120      30
row "leading point"      .5            120      60
row "trailing point"     5.            120      600
row "rounded to nearest" 0.25          6        2
row "zero"               0             120      120
row "negative"           -2            120      120
row "word"               abc           120      120
row "number then word"   3abc          120      120
row "exponent"           1e3           120      120
row "infinity"           inf           120      120
row "not a number"       nan           120      120
row "leading blank"      " 2"          120      120
row "two points"         1.2.3         120      120
row "point alone"        .             120      120
# A limit is handed to timeout and sleep: whole digits, never "1.2e+11".
row "large"              1000000000    120      120000000000
# time_scale itself, as scripts/test-pe32 reads its own scale with a default.
rows=$((rows + 1))
if [[ $(time_scale 2.5 6) != 2.5 || $(time_scale "" 6) != 6 || $(time_scale 6x 6) != 6 ]]; then
  echo "FAILED time_scale: 2.5 gave $(time_scale 2.5 6), empty $(time_scale "" 6), 6x $(time_scale 6x 6) with default 6"
  bad_rows=$((bad_rows + 1))
fi
echo "$((rows - bad_rows)) of $rows rows passed"
((bad_rows == 0))
