// The fleet summary: the outcome lines that the workstations' logon scripts
// leave in a share folder, one file <COMPUTERNAME>.json per machine, added up
// for the admins. Every line is untrusted input: a machine may write its own
// file only, but may write anything into it. Portable, but for
// SummarizeFolder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/outcome.h"

// Longer lines are not read: no check writes one.
constexpr std::size_t kFleetLineLimit = std::size_t{64} * 1024;

// A line read as an outcome, or why it is not counted: a short cause in the
// summary's own words, which never quotes the line.
struct ParsedOutcome {
  std::optional<Outcome> outcome;
  std::string rejected;
};
// One line of format 1, with or without one line end after it. Keys may come
// in any order; a key twice, a key not of format 1, a byte outside ASCII and
// any value not of its field's type reject the line.
ParsedOutcome ParseOutcomeLine(std::string_view bytes);

struct FleetFile {
  std::string name;     // the file's name, NAME.json
  std::string bytes;    // what was read of it, at most kFleetLineLimit bytes
  bool cut = false;     // longer than kFleetLineLimit: the rest was not read
  bool unread = false;  // could not be opened or read: no rights, or its machine writing it now
};
// The summary as plain ASCII lines, each ending with a line end: the machines
// per verdict, those that would fail per reason, the notes with their
// machines, and the files not counted per cause. A machine is named by its
// file, whatever its line says.
std::string FleetSummary(const std::vector<FleetFile>& files);

// What the summary says instead when the folder cannot be listed: the
// pattern listed (its bytes outside printable ASCII escaped) and Windows'
// error code.
std::string FleetFolderNotListed(const std::string& pattern, unsigned long error);

// Windows only (fleet_folder.cpp): the summary of folder\*.json; when the
// folder cannot be listed, a text that says so, and listed (when given) is
// set to false.
std::string SummarizeFolder(const std::string& folder, bool* listed = nullptr);
