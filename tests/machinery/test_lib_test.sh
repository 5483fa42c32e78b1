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
source "$here/../../scripts/time-scale.sh"
source "$lib"
test_suite TestLib
# The rows report through the library under test, which must not be trusted
# with its own verdict: a library that lost failures would pass them all.
# Each case that gave a reason is noted here too, and checked against the
# exit below.
declare -A bad_cases=()
reason() { bad_cases[$test_case_name]=1; test_reason "$@"; }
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

# probe STATUS COUNTS BODY [IN_LOG]: the script BODY (its checks, then
# test_done, or a stop before it) ends with STATUS, and both counts give
# COUNTS ("passed failed skipped"; "-" where the summary line must be
# missing, which the stage count takes for one failure), or the PC's count
# IN_LOG when given.
probe() {
  local want_status=$1 want=$2 body=$3 want_in_log=${4:-$2} in_log from_summary
  run_checks "$body"
  in_log=$(counted) from_summary=$(summed)
  test_attach "it said:" "$(sed 's/^/  | /' <<<"$output")"
  ((status == want_status)) || reason "exit status $status, expected $want_status"
  if [[ $want == - ]]; then
    [[ $from_summary == "0 1 0" ]] || reason "its last line counted as a summary: $from_summary"
  else
    [[ $in_log == "$want_in_log" ]] || reason "the PC's count gave $in_log, expected $want_in_log"
    [[ $from_summary == "$want" ]] || reason "its summary line gave $from_summary, expected $want"
  fi
}

#        name                              status counts   checks
test_row "all passed"                      probe 0 "2 0 0"  'test_pass One; test_expect Two true; test_done'
test_row "a failed check"                  probe 1 "1 1 0"  'test_pass One; test_fail Two "why"; test_done'
test_row "a failed command"                probe 1 "0 1 0"  'test_expect Two false; test_done'
test_row "a failure after passes"          probe 1 "2 1 0"  'test_pass A; test_pass B; test_expect C test 1 = 2; test_done'
test_row "a reason quoting a result line"  probe 1 "0 1 0"  'test_fail One "[       OK ] Probe.One (1 ms)" $'"'"'first\n[       OK ] Probe.Two (1 ms)'"'"'; test_done'
test_row "a skip beside a pass"            probe 0 "1 0 1"  'test_pass One; test_skip Two "no X server"; test_done'
# Every check skipped: CTest's skip code, for the rows that declare it. The
# PC, which has every tool, takes that code for a failure too.
test_row "every check skipped"             probe 77 "0 0 1" 'test_skip One "no X server"; test_done' "0 1 1"
# No check at all has tested nothing: a failure, and no summary to add up.
test_row "no check made"                   probe 1 -        'test_done'
test_row "a stop half-way"                 probe 1 -        'test_pass One; exit 1'
# The library's row: a case's reasons fail it, and so does a status it ends
# with unexplained; its reasons and what it attached belong to it alone.
test_row "row: a case without reason"      probe 0 "1 0 0"  'one() { true; }; test_row One one; test_done'
test_row "row: a case with a reason"       probe 1 "1 1 0"  'one() { true; }; two() { false || test_reason "why"; }; test_row One one; test_row Two two; test_done'
test_row "row: a reason ends it early"     probe 1 "0 1 0"  'one() { false || test_reason "why" || return; echo "went on"; }; test_row One one; test_done'
test_row "row: a status and no reason"     probe 1 "0 1 0"  'one() { return 3; }; test_row One one; test_done'
test_row "row: reasons not carried over"   probe 1 "1 1 0"  'one() { test_reason "why"; test_attach "log"; }; two() { true; }; test_row One one; test_row Two two; test_done'
test_row "row: its arguments"              probe 1 "1 1 0"  'is() { [[ $1 == "$2" ]] || test_reason "$1 is not $2"; }; test_row Same is "a b" "a b"; test_row Other is a b; test_done'

# The summary line is the last one, and a failure's reasons come before its
# result line, each under its case's name; what a case attached follows its
# reasons, and only when it failed.
lines() {  # BODY EXPECTED: the output of BODY, each time in ms as "N"
  run_checks "$1"
  local got
  got=$(sed -E 's/\([0-9]+ ms\)$/(N ms)/' <<<"$output")
  [[ $got == "$2" ]] || reason "it said:" "$(sed 's/^/  | /' <<<"$output")"
}
test_row "a failure's lines, in order" lines 'test_start Two; test_fail Two "first reason" $'"'"'second\nits next line'"'"'; test_done' \
  '[ RUN      ] Probe.Two
Probe.Two: first reason
Probe.Two: second
    its next line
[  FAILED  ] Probe.Two (N ms)
0 passed, 1 failed, 0 skipped'
test_row "row: its lines, in order" lines 'one() { test_attach "the log"; true; }
two() { test_attach $'"'"'the log\nof two'"'"'; test_attach_file "its file:" "$0.out"; echo early >"$0.out"
  false || test_reason "first"; echo later >>"$0.out"; return 1; echo "went on"; }
test_row One one; test_row Two two; rm -f "$0.out"; test_done' \
  '[       OK ] Probe.One (N ms)
Probe.Two: first
Probe.Two: the log
    of two
Probe.Two: its file:
Probe.Two:   | early
      | later
[  FAILED  ] Probe.Two (N ms)
1 passed, 1 failed, 0 skipped'

# test_wait_end: true once the process has ended, a child of this shell or
# not; false while it still runs when the time is up.
ended_within() {  # WANT(ended|running) SECONDS START...: START a process, its pid in started
  local want=$1 seconds=$2 got=running
  shift 2
  "$@"
  test_wait_end "$started" "$seconds" && got=ended
  [[ $got == "$want" ]] || reason "process $started $got, expected $want"
  kill "$started" 2>/dev/null
  return 0
}
started=""
child() { sleep "$1" & started=$!; }
stranger() { started=$(sleep "$1" >/dev/null 2>&1 & echo $!); }
# A process that has ended, a zombie: its parent (a sleep, not this shell)
# never reaps it.
unreaped() {
  local i
  started=$(bash -c "sleep 0.1 </dev/null >/dev/null 2>&1 & echo \$!; exec sleep $(scaled 30) >/dev/null 2>&1" &)
  unreaped_parent=$(awk '/^PPid:/ { print $2 }' "/proc/$started/status")
  for ((i = 0; i < 100; i++)); do
    [[ $(awk '/^State:/ { print $2 }' "/proc/$started/status" 2>/dev/null) == Z ]] && return
    sleep 0.05
  done
  reason "process $started did not become a zombie"
}
# The waits for an end and the lives of the processes that go on, by the
# tests' time scale: a busy machine neither misses an end nor sees a
# process end that was to outlive the wait.
test_row "wait_end: a child that ends"          ended_within ended "$(scaled 5)" child 0.5
test_row "wait_end: a child that goes on"       ended_within running 1 child "$(scaled 30)"
test_row "wait_end: not a child, that ends"     ended_within ended "$(scaled 5)" stranger 0.5
test_row "wait_end: not a child, that goes on"  ended_within running 1 stranger "$(scaled 30)"
test_row "wait_end: ended, not reaped"          ended_within ended "$(scaled 5)" unreaped
kill "$unreaped_parent"
test_row "wait_end: now, one that goes on"       ended_within running 0 stranger "$(scaled 30)"
test_row "wait_end: now, one ended"             ended_within ended 0 unreaped
kill "$unreaped_parent"

# test_failed_with and test_caught, which the fault-planting tests read with:
# a case named exactly, regular-expression characters and all, not a case
# whose name merely ends the same; words among its reasons only.
run_checks 'test_pass "BUILTIN\\Users x"; test_fail "a time limit (PT0S)" "the limit was PT0S"; test_done'
lookup() {  # EXPECTED(yes|no) COMMAND...
  local expected=$1 got=no
  shift
  "$@" && got=yes
  [[ $got == "$expected" ]] || reason "gave $got, expected $expected"
}
test_row "failed_with: the failed case"              lookup yes test_failed_with "$output" "a time limit (PT0S)"
test_row "failed_with: its words"                    lookup yes test_failed_with "$output" "a time limit (PT0S)" "was PT0S"
test_row "failed_with: words it did not say"         lookup no  test_failed_with "$output" "a time limit (PT0S)" "PT30M"
test_row "failed_with: a passed case"                lookup no  test_failed_with "$output" "BUILTIN\\Users x"
test_row "failed_with: a name's end only"            lookup no  test_failed_with "$output" "limit (PT0S)"
test_row "failed_with: a pattern, not the name"      lookup no  test_failed_with "$output" "a time limit .PT0S."
test_row "caught: words of a failed case's name"     lookup yes test_caught "$output" "time limit"
test_row "caught: words of its reasons"              lookup yes test_caught "$output" "was PT0S"
test_row "caught: words of a passed case only"       lookup no  test_caught "$output" "BUILTIN"
status=0
(test_done) || status=$?
if ((${#bad_cases[@]} > 0 && status == 0)); then
  echo "TestLib: ${#bad_cases[@]} row(s) failed, and the library's end did not count them"
  exit 1
fi
exit "$status"
