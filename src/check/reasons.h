// The reason codes of the check's outcome: the one table that the report, the
// machine-readable line, the agents' forms and the fleet summary read. Each
// code says what a run does on a workstation, so each entry carries all
// that the check's forms tell of it. Portable: the standard library only.
#pragma once

#include <cstddef>
#include <string_view>

struct ReasonCode {
  const char* code;
  // The line's verdict: "up-to-date", "would-install", "not-applicable",
  // "would-fail"; "note" for a code that gives none and follows the first.
  const char* verdict;
  // The report's exit code where the code is the verdict's own: 0 up to
  // date, 1 a run would install, 2 it would not; -1 for a note.
  int exitCode;
  // /detect's line where nothing is to do here (with {delivered} and
  // {installed} for the stamps); null where a run would install or fail,
  // which is also when /remediate asks for its remediation.
  const char* detection;
};
extern const ReasonCode kReasonCodes[];
extern const std::size_t kReasonCodeCount;

// The table's row for code; null for a code not in it.
const ReasonCode* FindReasonCode(std::string_view code);
