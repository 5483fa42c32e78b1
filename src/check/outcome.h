// A workstation check's outcome as one line of JSON, for the fleet's share:
// each workstation's logon script leaves its line there as <COMPUTERNAME>.json,
// and the fleet summary adds the lines up. Portable: the standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Outcome {
  std::string computer, account, view, checkVersion, updaterVersion;  // UTF-8
  std::string verdict;  // "up-to-date", "would-install", "not-applicable" or "would-fail"
  // The signed 32-bit stamps; none when the check did not get that far.
  std::optional<int32_t> delivered, installed;
  std::vector<std::string> reasons;  // reason codes: the verdict's own first, then notes
  std::vector<std::string> left;     // what a killed run left, as paths
  // When the line was written, UTC, "YYYY-MM-DDTHH:MM:SSZ"; empty in a line
  // of format 1, which did not say.
  std::string written;
  // What the run that the line reports on did ("installed", ...); empty for a
  // line of the check alone, which describes what a run would do.
  std::string run;
  bool operator==(const Outcome& other) const;
};

// The line, format 2: ASCII only, keys in a fixed order, no line end. Every
// character outside printable ASCII is written as \uXXXX, read from UTF-8; a
// byte that is not UTF-8 is written as U+FFFD.
std::string OutcomeLine(const Outcome& outcome);
