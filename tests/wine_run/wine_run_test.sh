#!/usr/bin/env bash
# cmake/wine-run, which starts every test program under Wine here: a program
# that crashes fails its row at once, with the crash named, and is not left
# to Wine's crash debugger, which held CTest's output open for minutes past
# the row's own limit; a program that keeps printing outlives the limit, as a
# long suite in one process must; one that falls silent is stopped at it.
# The limit is wine-run's two minutes at a scale that makes it 3 s.
#   wine_run_test.sh WINE_RUN TEST_PROGRAM
# A result line per row (tests/lib/test-lib.sh).
set -uo pipefail
source "$(dirname "$0")/../../scripts/time-scale.sh"
source "$(dirname "$0")/../lib/test-lib.sh"
test_suite WineRun
wine_run=$1 program=$2
output=$(mktemp)
trap 'rm -f "$output"' EXIT

# runs EXPECTED_STATUS WORDS ARGS...: EXPECTED_STATUS is "0", "124" or
# "crash" (any other non-zero status); WORDS must be in wine-run's own line,
# or with "-" no wine-run line may be said at all.
runs() {
  local expected=$1 words=$2 took status=0
  shift 2
  local started=$SECONDS
  # A guard that never stops the program fails the row here, at the test's
  # own limit, instead of hanging it.
  timeout --kill-after=5 "$(scaled 60)" env UPDATER_TEST_TIME_SCALE=0.025 "$wine_run" "$program" "$@" \
    >"$output" 2>&1 </dev/null || status=$?
  took=$((SECONDS - started))
  echo "$test_case_name: status $status after $took s"
  test_attach "its output:" "$(sed 's/^/  | /' "$output")"
  case $expected in
    crash) ((status != 0 && status != 124)) || test_reason "it ended with status $status" ;;
    *) ((status == expected)) || test_reason "it ended with status $status, expected $expected" ;;
  esac
  if [[ $words == - ]]; then
    ! grep -q '^wine-run:' "$output" || test_reason "wine-run said something"
  else
    grep -qF "$words" <(grep '^wine-run:' "$output") || test_reason "wine-run did not say \"$words\""
  fi
}

#   name                          status words                                          arguments
test_row "a crash ends it at once" runs     crash  "crashing_program.exe crashed: Unhandled page fault on read access to 0"
test_row "talking past the limit" runs      0      -                                              talk 6
test_row "silent past the limit" runs       124    "was silent for 3 s and was stopped"           hang

# Stopped itself (a row's own bound, CTest's limit), wine-run stops the program
# it started: left behind, a box-answering program would answer the boxes of
# the rows after it.
stopped_by_term() {
  local status=0 left
  timeout --kill-after=5 "$(scaled 60)" env UPDATER_TEST_TIME_SCALE=0.025 "$wine_run" "$program" talk 60 \
    >"$output" 2>&1 </dev/null &
  local bound=$!
  local runner
  until runner=$(pgrep -f -n "^bash $wine_run $program talk 60") && pgrep -f "crashing_program.exe talk 60" >/dev/null; do
    kill -0 "$bound" 2>/dev/null || break
    sleep 0.2
  done
  kill -TERM "$runner" 2>/dev/null
  wait "$bound" || status=$?
  left=$(pgrep -f "crashing_program.exe talk 60")
  if [[ -n $left ]]; then
    test_reason "status $status; the program is still running: $left"
    pkill -KILL -f "crashing_program.exe talk 60"
  elif ((status == 124)); then
    test_reason "it was not stopped by the TERM, only by the row's own bound"
  fi
}
test_row "stopped by a TERM, it stops its program" stopped_by_term
test_done
