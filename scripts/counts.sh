# Sourced by scripts/test and scripts/test-pe32, and by their own tests
# (tests/machinery/counts_test.sh), which run it on known logs without
# building or booting anything. Each function adds to the caller's
# passed, failed and skipped, and says why whenever it counts a failure that
# no test line names.
#
# Under CI (CI=true) a skipped test counts as failed: the machine set-up
# installs everything a test needs, so a skip there is a missing piece, not a
# pass.

# count_skipped N WHERE: N skipped tests, apart or, under CI, as failed.
count_skipped() {
  local count=$1 where=$2
  ((count > 0)) || return 0
  if [[ "${CI:-}" == true ]]; then
    echo "$count skipped test(s) in $where count as failed under CI"
    failed=$((failed + count))
  else
    skipped=$((skipped + count))
  fi
}

# count_ctest_log LOG WHERE: one `ctest` run's output. CTest's summary line
# counts a skipped test among the passed ones and a test that was not run or
# timed out among the failed ones; it lists the skipped ones apart. A run
# without its summary line ran nothing, and is one failure.
count_ctest_log() {
  local log=$1 where=$2 total bad skip
  total=$(sed -nE 's/.* tests failed out of ([0-9]+).*/\1/p' "$log")
  bad=$(sed -nE 's/.*, ([0-9]+) tests failed out of.*/\1/p' "$log")
  skip=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log")
  if [[ -z "$total" || -z "$bad" ]]; then
    echo "ctest for $where ran no test"
    failed=$((failed + 1))
    return
  fi
  passed=$((passed + total - bad - skip))
  failed=$((failed + bad))
  count_skipped "$skip" "$where"
}

# count_stage_summary LINE WHERE: a stage's own last line, "N passed, M failed,
# K skipped" (or without the skipped part); anything else is one failure.
count_stage_summary() {
  local line=$1 where=$2
  if [[ $line =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed(,\ ([0-9]+)\ skipped)?$ ]]; then
    passed=$((passed + BASH_REMATCH[1]))
    failed=$((failed + BASH_REMATCH[2]))
    count_skipped "${BASH_REMATCH[4]:-0}" "$where"
  else
    echo "$where ended without its summary line"
    failed=$((failed + 1))
  fi
}

# count_pe32_prefix LOG NAME PROGRAMS...: one prefix of the emulated PC, from
# its log (tests-NAME.log): a result line per test, and each program's exit
# code, so that a program that ends early is a failure too. A prefix whose box
# check failed ran nothing: one loud failure; one without a passed box check
# is a failure too. Adds the names of the failed
# tests, marked with the prefix, to the caller's failures array.
count_pe32_prefix() {
  local log=$1 name=$2
  shift 2
  local program program_name section ok skip code per_suite bad=()
  if grep -q "^== box check failed in the $name prefix" "$log"; then
    failures+=("[$name] this PC cannot show a box: the box check failed, and the $name prefix ran no test (see $log)")
    failed=$((failed + 1))
    echo "[pe32] $name prefix: the PC cannot show a box, no test run"
    return
  fi
  # Without the check, a PC that cannot show boxes passes every row that
  # expects none.
  if ! grep -q "^== a box was shown and answered in the $name prefix" "$log"; then
    failures+=("[$name] no box check passed before the tests of the $name prefix (see $log)")
    failed=$((failed + 1))
  fi
  for program in "$@"; do
    program_name=$(basename "$program")
    section=$(awk -v start="== run $program in the $name prefix " -v stop="== $program ended" \
      '{ sub(/\r$/, "") } index($0, start) == 1 { on = 1; next } index($0, stop) == 1 { on = 0 } on' "$log")
    ok=$(grep -cE '^\[       OK \] .*\([0-9]+ ms\)$' <<<"$section")
    skip=$(grep -cE '^\[  SKIPPED \] .*\([0-9]+ ms\)$' <<<"$section")
    mapfile -t bad < <(sed -nE "s/^\[  FAILED  \] (.*) \([0-9]+ ms\)$/[$name] \1/p" <<<"$section")
    code=$(sed -nE "s/^== $(sed 's/[.[\*^$/]/\\&/g' <<<"$program") ended with code ([0-9]+) in the $name prefix .*/\\1/p" "$log")
    per_suite=$(sed -nE 's/^\[       OK \] ([^.]*)\..*\([0-9]+ ms\)$/\1/p' <<<"$section" | sort | uniq -c |
      awk '{ printf "%s%s %d", sep, $2, $1; sep = ", " }')
    echo "[pe32] $name prefix, $program_name: $ok passed, ${#bad[@]} failed, $skip skipped${per_suite:+ ($per_suite passed)}"
    passed=$((passed + ok))
    failed=$((failed + ${#bad[@]}))
    failures+=("${bad[@]}")
    count_skipped "$skip" "[$name] $program_name"
    if ((ok + ${#bad[@]} + skip == 0)); then
      failures+=("[$name] $program_name ran no test")
      failed=$((failed + 1))
    elif [[ -z $code ]]; then
      failures+=("[$name] $program_name did not finish")
      failed=$((failed + 1))
    elif ((code != 0 && ${#bad[@]} == 0)); then
      failures+=("[$name] $program_name ended with code $code")
      failed=$((failed + 1))
    fi
  done
}
