#!/usr/bin/env bash
# tests/lib/test-lib.sh, through which every shell test reports: each row runs
# a small script of checks with the library and compares what a reader of
# its output gets: its exit status, its summary line, and the counts that
# scripts/counts.sh takes from its lines, in the emulated PC's log
# (count_pe32_prefix) and from its last line (count_stage_summary). A library
# that lost a failure, or let a reason pass for a result, would turn a red
# shell test green in CTest and in the PC alike.
#   test_lib_test.sh    a result line per row (through the library itself)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lib=$here/../lib/test-lib.sh
source "$here/../../scripts/counts.sh"
source "$lib"
test_suite TestLib
# The rows report through the library under test, which must not be trusted
# with its own verdict: a library that lost failures would pass them all.
# Each failed row is counted here too, and checked against its exit below.
bad_rows=0
row_failed() { bad_rows=$((bad_rows + 1)); test_fail "$@"; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run_checks BODY: BODY as a script that sources the library (suite Probe);
# sets output and status.
run_checks() {
  printf 'source %q\ntest_suite Probe\n%s\n' "$lib" "$1" >"$scratch/probe.sh"
  status=0
  output=$(bash "$scratch/probe.sh" 2>&1) || status=$?
}
# counted: "passed failed skipped" as the PC's count reads the output, the
# script's run in a prefix log as tests/pe32/job writes it.
counted() {
  {
    echo "== a box was shown and answered in the 32-bit prefix [1.0 s]"
    echo "== run probe in the 32-bit prefix [1.1 s]"
    echo "$output"
    echo "== probe ended with code $status in the 32-bit prefix [2.0 s]"
  } >"$scratch/prefix.log"
  (passed=0 failed=0 skipped=0 failures=(); CI='' count_pe32_prefix "$scratch/prefix.log" 32-bit probe >/dev/null
    echo "$passed $failed $skipped")
}
# summed: the same from the summary line, as scripts/test counts a stage.
summed() {
  (passed=0 failed=0 skipped=0 failures=(); CI='' count_stage_summary "$(tail -1 <<<"$output")" probe >/dev/null
    echo "$passed $failed $skipped")
}

# row NAME STATUS COUNTS BODY [IN_LOG]: the script BODY (its checks, then
# test_done, or a stop before it) ends with STATUS, and both counts give
# COUNTS ("passed failed skipped"; "-" where the summary line must be
# missing, which the stage count takes for one failure), or the PC's count
# IN_LOG when given.
row() {
  local name=$1 want_status=$2 want=$3 body=$4 want_in_log=${5:-$3} problems=() in_log from_summary
  run_checks "$body"
  in_log=$(counted) from_summary=$(summed)
  ((status == want_status)) || problems+=("exit status $status, expected $want_status")
  if [[ $want == - ]]; then
    [[ $from_summary == "0 1 0" ]] || problems+=("its last line counted as a summary: $from_summary")
  else
    [[ $in_log == "$want_in_log" ]] || problems+=("the PC's count gave $in_log, expected $want_in_log")
    [[ $from_summary == "$want" ]] || problems+=("its summary line gave $from_summary, expected $want")
  fi
  if ((${#problems[@]} == 0)); then
    test_pass "$name"
  else
    row_failed "$name" "${problems[@]}" "it said:" "$(sed 's/^/  | /' <<<"$output")"
  fi
}

#   name                              status counts   checks
row "all passed"                      0      "2 0 0"  'test_pass One; test_expect Two true; test_done'
row "a failed check"                  1      "1 1 0"  'test_pass One; test_fail Two "why"; test_done'
row "a failed command"                1      "0 1 0"  'test_expect Two false; test_done'
row "a failure after passes"          1      "2 1 0"  'test_pass A; test_pass B; test_expect C test 1 = 2; test_done'
row "a reason quoting a result line"  1      "0 1 0"  'test_fail One "[       OK ] Probe.One (1 ms)" $'"'"'first\n[       OK ] Probe.Two (1 ms)'"'"'; test_done'
row "a skip beside a pass"            0      "1 0 1"  'test_pass One; test_skip Two "no X server"; test_done'
# Every check skipped: CTest's skip code, for the rows that declare it. The
# PC, which has every tool, takes that code for a failure too.
row "every check skipped"             77     "0 0 1"  'test_skip One "no X server"; test_done' "0 1 1"
# No check at all has tested nothing: a failure, and no summary to add up.
row "no check made"                   1      -        'test_done'
row "a stop half-way"                 1      -        'test_pass One; exit 1'

# The summary line is the last one, and a failure's reasons come before its
# result line, each under its case's name.
run_checks 'test_start Two; test_fail Two "first reason" $'"'"'second\nits next line'"'"'; test_done'
expected='[ RUN      ] Probe.Two
Probe.Two: first reason
Probe.Two: second
    its next line
[  FAILED  ] Probe.Two (N ms)
0 passed, 1 failed, 0 skipped'
if [[ $(sed -E 's/\([0-9]+ ms\)$/(N ms)/' <<<"$output") == "$expected" ]]; then
  test_pass "a failure's lines, in order"
else
  row_failed "a failure's lines, in order" "it said:" "$(sed 's/^/  | /' <<<"$output")"
fi

# test_failed_with and test_caught, which the fault-planting tests read with:
# a case named exactly, regular-expression characters and all, not a case
# whose name merely ends the same; words among its reasons only.
run_checks 'test_pass "BUILTIN\\Users x"; test_fail "a time limit (PT0S)" "the limit was PT0S"; test_done'
lookup() {  # NAME EXPECTED(yes|no) COMMAND...
  local name=$1 expected=$2 got=no
  shift 2
  "$@" && got=yes
  if [[ $got == "$expected" ]]; then test_pass "$name"; else row_failed "$name" "gave $got, expected $expected"; fi
}
lookup "failed_with: the failed case"              yes test_failed_with "$output" "a time limit (PT0S)"
lookup "failed_with: its words"                    yes test_failed_with "$output" "a time limit (PT0S)" "was PT0S"
lookup "failed_with: words it did not say"         no  test_failed_with "$output" "a time limit (PT0S)" "PT30M"
lookup "failed_with: a passed case"                no  test_failed_with "$output" "BUILTIN\\Users x"
lookup "failed_with: a name's end only"            no  test_failed_with "$output" "limit (PT0S)"
lookup "failed_with: a pattern, not the name"      no  test_failed_with "$output" "a time limit .PT0S."
lookup "caught: words of a failed case's name"     yes test_caught "$output" "time limit"
lookup "caught: words of its reasons"              yes test_caught "$output" "was PT0S"
lookup "caught: words of a passed case only"       no  test_caught "$output" "BUILTIN"
status=0
(test_done) || status=$?
if ((bad_rows > 0 && status == 0)); then
  echo "TestLib: $bad_rows row(s) failed, and the library's end did not count them"
  exit 1
fi
exit "$status"
