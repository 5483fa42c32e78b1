# Sourced by scripts/test and scripts/test-pe32, and by their own tests
# (tests/machinery/counts_test.sh), which run it on known results without
# building or booting anything. Each function adds to the caller's passed,
# failed and skipped, and names each failure in the caller's failures.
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

# as_utf8 FILE: FILE with every byte that is no part of a UTF-8 character
# read as Windows-1252. GoogleTest writes a failure's text into its UTF-8 XML
# byte for byte, and the class library's messages are Windows-1252 ("Type de
# donn\xE9es incorrect"): one such byte makes the whole file unreadable to
# xmllint. perl-base is part of every Debian system.
as_utf8() {
  perl -0777 -pe '
    # 0x80-0x9F in Windows-1252; the bytes it leaves undefined become U+FFFD.
    my @low = (0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
      0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178);
    s{([\x00-\x7F]+|[\xC2-\xDF][\x80-\xBF]|\xE0[\xA0-\xBF][\x80-\xBF]|[\xE1-\xEC\xEE\xEF][\x80-\xBF]{2}
       |\xED[\x80-\x9F][\x80-\xBF]|\xF0[\x90-\xBF][\x80-\xBF]{2}|[\xF1-\xF3][\x80-\xBF]{3}
       |\xF4[\x80-\x8F][\x80-\xBF]{2})|([\x80-\xFF])}{
      if (defined $1) { $1 } else {
        my $byte = ord $2;
        my $character = chr($byte < 0xA0 ? $low[$byte - 0x80] : $byte);
        utf8::encode($character);
        $character
      }
    }gex' "$1"
}

# count_gtest_xml XML WHERE PROGRAM: one GoogleTest program's results, as it
# wrote them when its last case had ended: each case passed, failed (named,
# with its failure text, in the caller's failures; their number in
# gtest_failed) or skipped; a disabled case never ran, and counts as skipped.
# Counts nothing and returns 1 when the file is missing or cut short, 2 when
# it holds no case.
count_gtest_xml() {
  local where=$2 program=$3 xml total bad skip i name text
  [[ -f $1 ]] && xml=$(as_utf8 "$1") && xmllint --noout - <<<"$xml" 2>/dev/null || return 1
  total=$(xmllint --xpath 'count(//testcase)' - <<<"$xml")
  ((total > 0)) || return 2
  bad=$(xmllint --xpath 'count(//testcase[failure])' - <<<"$xml")
  gtest_failed=$bad
  # A skipped case, and a disabled one, which never ran either.
  skip=$(xmllint --xpath 'count(//testcase[not(failure)][skipped or @status="notrun"])' - <<<"$xml")
  for ((i = 1; i <= bad; i++)); do
    name=$(xmllint --xpath "string((//testcase[failure])[$i]/@classname)" - <<<"$xml").$(xmllint --xpath "string((//testcase[failure])[$i]/@name)" - <<<"$xml")
    text=$(xmllint --xpath "string((//testcase[failure])[$i]/failure[1]/@message)" - <<<"$xml" | head -5 | sed '2,$s/^/      /')
    failures+=("[$where] $program, $name: $text")
  done
  passed=$((passed + total - bad - skip))
  failed=$((failed + bad))
  count_skipped "$skip" "[$where] $program"
}

# count_ctest_junit JUNIT RESULTS WHERE: one `ctest --output-junit` run. A row
# that RESULTS/programs names is a GoogleTest program: its cases count, from
# RESULTS/<row>.xml; a program that wrote no readable results (it crashed, or
# hung and was stopped, before its last case ended) is one failure, and so is
# one that failed with no failed case. Any other row counts once. CTest marks
# a row that could not start as not run, like a skipped one: only a skip
# return code is a skip. A run without JUnit, or with no row, is one failure.
count_ctest_junit() {
  local junit=$1 results=$2 where=$3 name status row_failed programs=() line gtest_failed read_xml
  if [[ ! -f $junit ]] || ! xmllint --noout "$junit" 2>/dev/null ||
    (($(xmllint --xpath 'count(//testcase)' "$junit") == 0)); then
    failures+=("[$where] ctest ran no test")
    failed=$((failed + 1))
    return
  fi
  [[ -f $results/programs ]] && mapfile -t programs <"$results/programs"
  # One line per row, "name status", from the attributes in document order.
  while IFS=$'\t' read -r name status; do
    row_failed=
    [[ $status == fail ]] && row_failed=1
    if [[ " ${programs[*]} " == *" $name "* ]]; then
      read_xml=0
      count_gtest_xml "$results/$name.xml" "$where" "$name" || read_xml=$?
      if ((read_xml == 1)); then
        failures+=("[$where] $name wrote no results: it ended before its last case (see its output in build/$where/Testing/Temporary/LastTest.log)")
        failed=$((failed + 1))
      elif ((read_xml == 2)); then
        failures+=("[$where] $name wrote results with no test case in them (see its output in build/$where/Testing/Temporary/LastTest.log)")
        failed=$((failed + 1))
      elif [[ -n $row_failed ]] && ((gtest_failed == 0)); then
        failures+=("[$where] $name failed, with no failed case (see its output in build/$where/Testing/Temporary/LastTest.log)")
        failed=$((failed + 1))
      fi
    elif [[ -n $row_failed ]]; then
      failures+=("[$where] $name (see its output in build/$where/Testing/Temporary/LastTest.log)")
      failed=$((failed + 1))
    elif [[ $status == notrun ]]; then
      line=$(xmllint --xpath "string(//testcase[@name='$name']/skipped/@message)" "$junit")
      if [[ $line == SKIP_* ]]; then
        count_skipped 1 "[$where] $name"
      else
        failures+=("[$where] $name did not start: $line")
        failed=$((failed + 1))
      fi
    elif [[ $status == disabled ]]; then
      count_skipped 1 "[$where] $name (disabled)"
    else
      passed=$((passed + 1))
    fi
  done < <(xmllint --xpath '//testcase/@name | //testcase/@status' "$junit" |
    sed -nE 's/^ *(name|status)="(.*)"$/\2/p' | paste - -)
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
    # A disabled case prints no line of its own, only GoogleTest's closing
    # count of them; it never ran, and counts as skipped, as on the host.
    skip=$((skip + $(sed -nE 's/^ *YOU HAVE ([0-9]+) DISABLED TESTS?$/\1/p' <<<"$section" | awk '{ n += $1 } END { print n + 0 }')))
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
