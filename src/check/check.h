// The workstation check: what "Updater.exe SILENT" would do on this
// workstation, and why, found with the run's own reading functions and
// without changing anything.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "classlib/AnsiString.h"

// What a run would do, and the report's exit code.
enum class Verdict {
  UpToDate = 0,      // the delivered stamp is not greater than the installed one: a run installs nothing
  WouldInstall = 1,  // a run installs the delivery and restarts the firewall tool
  WouldNot = 2,      // a run installs nothing, silently or with a box: the report says which
};

struct CheckResult {
  Verdict verdict = Verdict::WouldNot;
  // What the machine's admin has to do about it, for deployment agents and
  // the fleet's summary, in the line's words: nothing ("up-to-date", or
  // "not-applicable" on a machine the update is not for), let a run install
  // ("would-install"), or mend what makes a run fail or do nothing
  // ("would-fail"). The verdict that the first reason code gives.
  std::string category = "would-fail";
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
