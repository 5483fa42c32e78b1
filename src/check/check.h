// The workstation check: what "Updater.exe SILENT" would do on this
// workstation, and why, found with the run's own reading functions and
// without changing anything.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/reasons.h"
#include "classlib/AnsiString.h"

struct CheckResult {
  // The verdict's reason: its row of the reasons' table gives the line's
  // verdict, the report's exit code and what the agents' forms say.
  const ReasonCode* reason = nullptr;
  std::optional<int32_t> delivered, installed;  // the stamps, where the check got that far
  std::vector<std::string> reasons;             // reason codes, the verdict's own first, then notes
  std::vector<std::string> left;                // what a killed run, or another program, left at the run's names
  std::string view;                             // the registry view the run reads: "32-bit", "64-bit" or "one view"
  std::string updaterVersion;                   // the delivery folder's Updater.exe, "" when none
};

struct CheckPlace {
  AnsiString deliveryFolder;  // a full path, no trailing backslash
  // The tool folder as named on the command line, for an account with no
  // autostart entry of its own (SYSTEM); empty: the one the entry names.
  std::string toolFolder;
};

// Checks the delivery and hands each line of the report to say.
CheckResult CheckWorkstation(const CheckPlace& place, const std::function<void(const std::string&)>& say);

// The version of a program from its version resource ("1.0.0.0"); empty when
// it has none. The file is mapped as data: nothing of it runs.
std::string ProgramVersion(const std::string& path);
