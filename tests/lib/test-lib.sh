# What every shell test shares, sourced: the one place that writes a check's
# result line, the count of passes, failures and skips, and the script's end,
# with its summary line and the exit status CTest reads.
#
# A result line has GoogleTest's form, "[       OK ] Suite.Case (N ms)",
# "[  FAILED  ] ..." or "[  SKIPPED ] ...": in the emulated PC the scripts'
# lines lie in one log with the test programs', and scripts/counts.sh counts
# both with one reading (count_pe32_prefix). A failure's reasons come on the
# lines right before its result line, each starting "Suite.Case: ", so that no
# reason, whatever it quotes, can be read as a result. The last line is a
# stage's summary, "N passed, M failed, K skipped" (count_stage_summary).
#
#   test_suite NAME             the suite of the lines after (default: the
#                               script's file name)
#   test_start CASE             a "[ RUN      ]" line; the case's time runs
#                               from here (else from the last result)
#   test_pass CASE
#   test_fail CASE [REASON...]  each REASON said before the result; a REASON
#                               of several lines keeps them, indented
#   test_skip CASE REASON
#   test_expect CASE COMMAND... passed when COMMAND succeeds; returns its
#                               status
#   test_row CASE COMMAND [ARG...]
#                               the case CASE: runs COMMAND (the script's
#                               function for that case, or for that kind of
#                               row, ARGs its columns) in this shell; passed
#                               when it gave no reason and returned 0, else
#                               failed with its reasons, or with its exit
#                               status where it gave none
#   test_reason TEXT...         in a case: a reason it fails (each TEXT one);
#                               returns 1, so `check || test_reason "why" ||
#                               return` ends the case there
#   test_attach TEXT            in a case: said after its reasons, should it
#                               fail (the output it read)
#   test_attach_file LABEL FILE in a case: LABEL and FILE's lines, as FILE
#                               is when the case has ended, should it fail
#   test_case_name              the case test_row runs, in a case
#   test_wait_end PID SECONDS   waits until process PID (a child or not) has
#                               ended, at most SECONDS; 1 if it still runs
#                               (with 0, whether it has ended now)
#   test_done                   the summary line, then exit: 1 when a check
#                               failed or none was made, 77 (CTest's skip,
#                               where the row says so) when every one was
#                               skipped, else 0
#   test_failed_with OUTPUT CASE [WORDS]   whether a test's OUTPUT has CASE
#                               failed, and, with WORDS, among its reasons
#   test_caught OUTPUT WORDS    whether OUTPUT has a failed case whose name
#                               or reasons hold WORDS
# (the last two for the tests that plant a fault and must see it caught)
test_passed=0 test_failed=0 test_skipped=0
test_suite_name=$(basename "$0" .sh)
test_suite_name=${test_suite_name//[^A-Za-z0-9_]/_}

# Microseconds since the epoch: EPOCHREALTIME (bash 5) with its decimal
# point gone, else whole seconds.
test_now() {
  local now=${EPOCHREALTIME:-}
  if [[ -n $now ]]; then echo "${now//[.,]/}"; else echo "$(($(date +%s) * 1000000))"; fi
}
test_began=$(test_now)

test_suite() { test_suite_name=$1; }
test_start() {
  echo "[ RUN      ] $test_suite_name.$1"
  test_began=$(test_now)
}

# test_line MARK CASE: the result line itself, the one writer of it.
test_line() {
  local ms=$((($(test_now) - test_began) / 1000))
  echo "[$1] $test_suite_name.$2 ($ms ms)"
  test_began=$(test_now)
}
test_pass() {
  test_passed=$((test_passed + 1))
  test_line "       OK " "$1"
}
test_fail() {
  local name=$1 reason line first
  shift
  for reason in "$@"; do
    first=1
    while IFS= read -r line; do
      if [[ -n $first ]]; then echo "$test_suite_name.$name: $line"; else echo "    $line"; fi
      first=
    done <<<"$reason"
  done
  test_failed=$((test_failed + 1))
  test_line "  FAILED  " "$name"
}
test_skip() {
  echo "$test_suite_name.$1: skipped: $2"
  test_skipped=$((test_skipped + 1))
  test_line "  SKIPPED " "$1"
}
test_expect() {
  local name=$1 status=0
  shift
  "$@" || status=$?
  if ((status == 0)); then test_pass "$name"; else test_fail "$name"; fi
  return "$status"
}

# The row: the library keeps the case's reasons and reports it, so that no
# script carries reasons in globals of its own or writes its own runner.
test_case_name="" test_reasons=() test_attached=() test_attached_files=()
test_row() {
  # Its locals are named apart: the case runs in this shell, and bash lets
  # a function's own assignments reach the locals of its callers.
  local test_row_name=$1 test_row_status=0
  shift
  test_case_name=$test_row_name test_reasons=() test_attached=() test_attached_files=()
  test_began=$(test_now)
  "$@" || test_row_status=$?
  if ((${#test_reasons[@]} == 0 && test_row_status != 0)); then
    test_reasons=("it ended with status $test_row_status and gave no reason")
  fi
  if ((${#test_reasons[@]} == 0)); then
    test_pass "$test_row_name"
  else
    local test_row_file
    for test_row_file in "${test_attached_files[@]}"; do
      if [[ -f ${test_row_file#*$'\n'} ]]; then
        test_attached+=("${test_row_file%%$'\n'*}" "$(sed 's/^/  | /' "${test_row_file#*$'\n'}")")
      else
        test_attached+=("${test_row_file%%$'\n'*}" "  | (no such file: ${test_row_file#*$'\n'})")
      fi
    done
    test_fail "$test_row_name" "${test_reasons[@]}" "${test_attached[@]}"
  fi
  test_case_name="" test_reasons=() test_attached=() test_attached_files=()
  return 0
}
test_reason() {
  test_reasons+=("$@")
  return 1
}
test_attach() { test_attached+=("$@"); }
test_attach_file() { test_attached_files+=("$1"$'\n'"$2"); }

# A process has ended once it is gone, or a zombie that its parent has not
# reaped yet: one whose parent is killed with it, or left to an init that
# does not reap, stays one for long. Read from /proc, which shows another
# user's processes too, where kill -0 would be refused.
test_wait_end() {
  local test_wait_pid=$1 test_wait_deadline=$((SECONDS + $2))
  until [[ $(awk '/^State:/ { print $2 }' "/proc/$test_wait_pid/status" 2>/dev/null) =~ ^(Z|X|)$ ]]; do
    ((SECONDS < test_wait_deadline)) || return 1
    sleep 0.1
  done
  return 0
}

test_done() {
  echo "$test_passed passed, $test_failed failed, $test_skipped skipped"
  ((test_failed == 0)) || exit 1
  if ((test_passed == 0)); then
    ((test_skipped > 0)) && exit 77
    echo "$test_suite_name: no check was made"
    exit 1
  fi
  exit 0
}

test_failed_with() {
  local output=$1 name=$2 words=${3:-} line case failed=
  while IFS= read -r line; do
    [[ $line =~ ^\[\ \ FAILED\ \ \]\ [A-Za-z0-9_]+\.(.*)\ \([0-9]+\ ms\)$ ]] || continue
    [[ ${BASH_REMATCH[1]} == "$name" ]] && failed=1
  done <<<"$output"
  [[ -n $failed ]] || return 1
  [[ -z $words ]] && return 0
  while IFS= read -r line; do
    case=${line#*.}
    [[ $line =~ ^[A-Za-z0-9_]+\. && $case == "$name: "* && $case == *"$words"* ]] && return 0
  done <<<"$output"
  return 1
}

test_caught() {
  local output=$1 words=$2 line case failed=()
  while IFS= read -r line; do
    [[ $line =~ ^\[\ \ FAILED\ \ \]\ [A-Za-z0-9_]+\.(.*)\ \([0-9]+\ ms\)$ ]] && failed+=("${BASH_REMATCH[1]}")
  done <<<"$output"
  for case in "${failed[@]}"; do
    [[ $case == *"$words"* ]] && return 0
    test_failed_with "$output" "$case" "$words" && return 0
  done
  return 1
}
