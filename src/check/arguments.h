// The check's command line, read against one table of its switches: what is
// not in the table is refused, never taken for the delivery folder, so that a
// typo in an agent's rule gives the usage and its own exit code instead of a
// report on a folder that does not exist. Portable: the standard library only.
#pragma once

#include <string>
#include <vector>

// What the check prints.
enum class Form {
  Report,         // the report and a verdict
  Json,           // the machine-readable line
  ReportAndJson,  // /report /json: both, from one check
  Detect,         // a detection rule's line
  Remediate,      // a remediation's detection: the line, exit code 0 or 1
  Run,            // /run: the check, Updater.exe SILENT, the check again, and the line of that run
};

// How long /run waits for Updater.exe when no /wait is given: longer than a
// run waits for another run's guard, so that a run that waited its turn has
// ended by then.
inline constexpr unsigned kDefaultWaitSeconds = 150;
inline constexpr unsigned kLongestWaitSeconds = 86400;

struct CheckArguments {
  Form form = Form::Report;
  std::string deliveryFolder = ".";  // as given: the caller makes it a full path
  std::string toolFolder;            // as given; empty without /tool
  unsigned waitSeconds = kDefaultWaitSeconds;
  // Why the command line is refused (an unknown switch, a switch without its
  // argument, two folders, /? or /help); empty when it is not.
  std::string refused;
};

CheckArguments ReadCheckArguments(const std::vector<std::string>& arguments);

// The usage, as printed on standard error for a refused command line.
extern const char* const kCheckUsage;
