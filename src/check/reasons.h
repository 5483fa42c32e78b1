// The reason codes of the check's outcome, each with the verdict it gives:
// the one table that the report, the machine-readable line, the agents'
// forms and the fleet summary read. Portable: the standard library only.
#pragma once

#include <cstddef>
#include <string_view>

// The reason codes a line may carry, with the verdict each gives ("note" for
// one that gives none), and their meaning for the admins' guide.
struct ReasonCode {
  const char* code;
  const char* verdict;
  const char* meaning;
};
extern const ReasonCode kReasonCodes[];
extern const std::size_t kReasonCodeCount;

// The table's row for code; null for a code not in it.
const ReasonCode* FindReasonCode(std::string_view code);
