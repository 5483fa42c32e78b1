// A workstation's outcome as one line of JSON, for the fleet's share: each
// workstation leaves its line there as <COMPUTERNAME>.json, and the fleet
// summary adds the lines up. The line's format both ways, from one list of
// its keys. Portable: the standard library only.
#pragma once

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

// What a run may have done, as a line's "run" says it.
extern const char* const kRunOutcomes[];
extern const std::size_t kRunOutcomeCount;

// The line, format 2: ASCII only, keys in a fixed order, no line end. Every
// character outside printable ASCII is written as \uXXXX, read from UTF-8; a
// byte that is not UTF-8 is written as U+FFFD. An empty run is null.
std::string OutcomeLine(const Outcome& outcome);

// A line read as an outcome, or why it is not counted: a short cause in the
// summary's own words, which never quotes the line.
struct ParsedOutcome {
  std::optional<Outcome> outcome;
  std::string rejected;
};
// A file's bytes as one line of format 1 or 2, in whatever encoding an
// admin's tool wrote it (fleet/text.h), blank lines around it allowed. Keys
// may come in any order; a key twice, a key not of the line's format, a byte
// outside ASCII and any value not of its field's type reject the line, and
// so do two lines that say something.
ParsedOutcome ParseOutcomeLine(std::string_view bytes);
// The same with the decoding's storage given, reused from file to file.
ParsedOutcome ParseOutcomeLine(std::string_view bytes, std::string& decoded);

// Seconds since 1970-01-01 00:00 UTC of a "YYYY-MM-DDTHH:MM:SSZ" time; none
// for any other text.
std::optional<int64_t> UtcSeconds(std::string_view time);
// The "YYYY-MM-DDTHH:MM:SSZ" text of a time in seconds since 1970 UTC.
std::string UtcTimeText(int64_t seconds);
