#!/usr/bin/env bash
# The counting of scripts/test and scripts/test-pe32 (scripts/counts.sh) on
# known results: CTest's JUnit with every outcome a row has, GoogleTest
# programs' XML (all passed, a failure, a skip, a disabled case, a program
# that crashed mid-suite and wrote none or a cut one, one with no case, a
# failure text in Windows-1252), a stage's summary line, and the
# per-prefix output of the emulated PC, its shell tests' lines included. A count that loses a failure or a
# skip turns a red run green, so each row gives the exact passed/failed/skipped
# and, where one is due, the failure's words.
#   counts_test.sh    runs every row; a result line per row (tests/lib/test-lib.sh)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/counts.sh"
source "$here/../lib/test-lib.sh"
test_suite Counts
logs=$here/logs
results=$here/results

# counts CI EXPECTED WORDS COMMAND...: runs COMMAND with fresh counts and CI
# as given, and compares "passed failed skipped" with EXPECTED and, when WORDS
# is not empty, finds WORDS in what it printed or in its failures.
counts() {
  local ci=$1 expected=$2 words=$3
  shift 3
  local said got
  passed=0 failed=0 skipped=0 failures=()
  said=$(CI=$ci; "$@"; printf '%s\n' "${failures[@]}"; echo "= $passed $failed $skipped")
  got=${said##*= }
  if [[ $got != "$expected" ]]; then
    test_reason "passed/failed/skipped $got, expected $expected; it said:" "$(sed 's/^/    /' <<<"$said")"
  elif [[ -n $words && $said != *"$words"* ]]; then
    test_reason "\"$words\" not said; it said:" "$(sed 's/^/    /' <<<"$said")"
  fi
}
# count_pe32_prefix runs in the row's subshell: its failures are printed there.
pe32() { count_pe32_prefix "$logs/$1" 32-bit tests/win32/win32_tests.exe tests/system/system_tests.exe; }
# What scripts/test counts from scripts/test-pe32's summary line, the line
# made from the given prefix log as scripts/test-pe32 makes it.
pe32_through_test() {
  local line
  line=$(passed=0 failed=0 skipped=0 failures=(); pe32 "$1" >/dev/null; echo "$passed passed, $failed failed, $skipped skipped")
  count_stage_summary "$line" scripts/test-pe32
}

#   name                             CI    passed failed skipped   words
# scripts/test: one CTest run per preset, from its JUnit and the XML of each
# GoogleTest program (results/NAME/).
ctest_run() { count_ctest_junit "$results/$1/junit.xml" "$results/$1" "$2"; }
test_row "all passed under CI" counts            true  "4 0 0" ""                        ctest_run all-passed native
test_row "a failed case" counts                  ""    "3 1 0" "[native] unit_tests, UpdateRun.NewerDelivery: run_test.cpp:3
      Expected equality of these values:" \
                                                                            ctest_run one-failed native
test_row "skipped case and row" counts           ""    "1 0 2" ""                        ctest_run skips win64
test_row "skipped case and row under CI" counts  true  "1 2 0" "1 skipped test(s) in [win64] win32_tests count as failed under CI" \
                                                                            ctest_run skips win64
test_row "crashed mid-suite, no XML" counts      ""    "3 1 0" "[win64] system_tests wrote no results" ctest_run crashed win64
test_row "crashed mid-suite, cut XML" counts     ""    "3 1 0" "[win64] system_tests wrote no results" ctest_run cut-short win64
test_row "failed with every case passed" counts  ""    "2 1 0" "unit_tests failed, with no failed case" ctest_run failed-without-case native
test_row "passed without its XML" counts         ""    "0 1 0" "unit_tests wrote no results" ctest_run passed-without-results native
test_row "every outcome of a plain row" counts   ""    "1 3 2" "[win64] scheduled_task_xml did not start: Unable to find executable" \
                                                                            ctest_run every-outcome win64
test_row "every outcome under CI" counts         true  "1 5 0" "[win64] KilledRunsOnWineFiles" ctest_run every-outcome win64
test_row "no row" counts                         ""    "0 1 0" "[win64] ctest ran no test" ctest_run no-row win64
test_row "no JUnit at all" counts                true  "0 1 0" "[native] ctest ran no test" ctest_run missing native
test_row "a disabled case" counts                ""    "1 0 1" ""                        ctest_run disabled native
test_row "a disabled case under CI" counts       true  "1 1 0" "1 skipped test(s) in [native] unit_tests count as failed under CI" \
                                                                            ctest_run disabled native
test_row "XML with no case in it" counts         ""    "0 1 0" "[native] unit_tests wrote results with no test case in them" \
                                                                            ctest_run no-case native
# The class library's messages are Windows-1252, and GoogleTest writes them
# into its UTF-8 XML byte for byte.
test_row "a failure text not in UTF-8" counts    ""    "1 1 0" "[native] unit_tests, Registry.WrongType: registry_test.cpp:9
      Failed
      ERegistryException: Type de données incorrect" ctest_run not-utf8 native
# scripts/test: a stage's summary line.
test_row "stage without skips" counts            ""    "9 0 0" ""                        count_stage_summary "9 passed, 0 failed" pe32
test_row "stage with skips" counts               ""    "9 1 2" ""                        count_stage_summary "9 passed, 1 failed, 2 skipped" pe32
test_row "stage with skips under CI" counts      true  "9 3 0" "count as failed under CI" count_stage_summary "9 passed, 1 failed, 2 skipped" pe32
test_row "stage without its line" counts         ""    "0 1 0" "pe32 ended without its summary line" count_stage_summary "[pe32] booting" pe32
# scripts/test-pe32: one prefix of the emulated PC.
test_row "pe32 ran all" counts                   true  "5 0 0" ""                        pe32 pe32-ran-all.log
test_row "pe32 box check failed" counts          ""    "0 1 0" "this PC cannot show a box" pe32 pe32-box-check-failed.log
test_row "pe32 prefix ran nothing" counts        ""    "0 3 0" "system_tests.exe ran no test" pe32 pe32-ran-nothing.log
test_row "pe32 no box check before tests" counts ""    "5 1 0" "no box check passed before the tests" pe32 pe32-no-box-check.log
test_row "pe32 skip inside the PC" counts        ""    "4 0 1" "0 failed, 1 skipped"     pe32 pe32-skip-inside.log
test_row "pe32 skip inside under CI" counts      true  "4 1 0" "count as failed under CI" pe32 pe32-skip-inside.log
test_row "pe32 one failed" counts                ""    "4 1 0" "[32-bit] Scenarios/UpdateRun.Whole/UpToDate" pe32 pe32-one-failed.log
test_row "pe32 program cut short" counts         ""    "4 1 0" "system_tests.exe did not finish" pe32 pe32-cut-short.log
test_row "pe32 program ended early" counts       ""    "5 1 0" "win32_tests.exe ended with code 3" pe32 pe32-ended-early.log
test_row "pe32 a disabled case" counts           ""    "5 0 1" "0 failed, 1 skipped"     pe32 pe32-disabled.log
test_row "pe32 a disabled case under CI" counts  true  "5 1 0" "count as failed under CI" pe32 pe32-disabled.log
# The PC's shell tests write their lines through tests/lib/test-lib.sh, beside
# the test programs' in one log: a failure with its reasons (one quoting a
# result line, which must not count), a pass and a skip.
pe32_shell() { count_pe32_prefix "$logs/$1" 32-bit tests/win32/win32_tests.exe install_trace display; }
test_row "pe32 shell tests' lines" counts        ""    "4 1 1" "[32-bit] InstallTrace.WholeUpdateInOrder" pe32_shell pe32-shell-tests.log
test_row "pe32 shell tests under CI" counts      true  "4 2 0" "[32-bit] display count as failed under CI" pe32_shell pe32-shell-tests.log
# A skip inside the PC reaches scripts/test's count, and fails CI there.
test_row "pe32 skip reaches scripts/test" counts ""    "4 0 1" ""                        pe32_through_test pe32-skip-inside.log
test_row "pe32 skip fails CI" counts             true  "4 1 0" ""                        pe32_through_test pe32-skip-inside.log
test_row "pe32 box check failure reaches scripts/test" counts true "0 1 0" ""            pe32_through_test pe32-box-check-failed.log

test_done
