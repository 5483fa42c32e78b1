// UpdaterCheck.exe: the workstation check from a console, for admins and
// deployment tools. Its forms (the usage in check/arguments.cpp says more):
//
//   UpdaterCheck.exe [/tool FOLDER] [DELIVERY_FOLDER]
//       the report and a verdict; exit code 0, 1 or 2
//   UpdaterCheck.exe /json [/tool FOLDER] [DELIVERY_FOLDER]
//       the outcome as one line of JSON; the same exit codes
//   UpdaterCheck.exe /report /json ...
//       the report, then that line: one check for both
//   UpdaterCheck.exe /detect [/tool FOLDER] [DELIVERY_FOLDER]
//       one line and exit code 0 when nothing is to do; else nothing, 0
//   UpdaterCheck.exe /remediate [/tool FOLDER] [DELIVERY_FOLDER]
//       the JSON line; exit code 0 when nothing is to do, else 1
//   UpdaterCheck.exe /run [/wait SECONDS] [/tool FOLDER] [DELIVERY_FOLDER]
//       the check, Updater.exe SILENT, the check again: the line of that run
//   UpdaterCheck.exe /summary FOLDER
//       what a folder of such lines says of a fleet
//   UpdaterCheck.exe /stamp FILE...
//       the version stamp a run reads from each file
//
// A command line it does not know gives the usage on standard error and
// exit code 3, never a check.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "check/account.h"
#include "check/arguments.h"
#include "check/check.h"
#include "check/run_form.h"
#include "fleet/outcome.h"
#include "fleet/summary.h"
#include "frame/dll_search.h"
#include "platform/handles.h"
#include "platform/win32.h"
#include "update/system_reason.h"
#include "update/version_stamps.h"

namespace {

bool IsSwitch(const char* argument, const char* name) { return lstrcmpiA(argument, name) == 0; }

// The profile lookup takes a bare file name for one in the Windows folder:
// the check reads what the admin named, from the current directory.
std::string FullPath(const char* path) {
  char full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
  return length > 0 && length < sizeof full ? std::string(full, length) : std::string(path);
}

// A folder named on the command line, made whole: the report, the line and a
// started run name it so, whatever the current directory. Empty, with why
// in refused, where Windows cannot make it a full path.
std::string FullFolder(const std::string& folder, std::string& refused) {
  char full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) {
    const DWORD error = length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
    refused = WithSystemReason(AnsiString("the folder \"" + folder + "\" cannot be made a full path"), error).str();
    return "";
  }
  std::string made(full, length);
  // The report joins names with a backslash: "C:\" becomes "C:".
  if (made.size() >= 3 && made.back() == '\\') made.pop_back();
  return made;
}

void Print(const std::string& line) { std::printf("%s\n", line.c_str()); }

std::string ComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? std::string(name, size) : "";
}

std::string OwnVersion() {
  char path[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return length > 0 && length < sizeof path ? ProgramVersion(path) : "";
}

// When the line is made, UTC, as the line says it.
std::string WrittenNow() { return UtcTimeText(SecondsNow()); }

// The line of a check; run says what the run it reports on did, "" for a
// line of the check alone.
std::string LineOf(const CheckResult& result, const std::string& run = "") {
  Outcome outcome;
  outcome.written = WrittenNow();
  outcome.run = run;
  // The machine's names are ANSI; the line is UTF-8, as JSON is.
  outcome.computer = Utf8FromAnsi(ComputerName());
  outcome.account = Utf8FromAnsi(AccountName());
  outcome.view = result.view;
  outcome.checkVersion = OwnVersion();
  outcome.updaterVersion = result.updaterVersion;
  outcome.verdict = result.reason->verdict;
  outcome.delivered = result.delivered;
  outcome.installed = result.installed;
  outcome.reasons = result.reasons;
  for (const std::string& path : result.left) outcome.left.push_back(Utf8FromAnsi(path));
  return OutcomeLine(outcome);
}

// For a detection rule: the reason's line when nothing is to do here, with
// the stamps put in; else none.
std::string DetectionLine(const CheckResult& result) {
  if (result.reason->detection == nullptr) return "";
  std::string line = result.reason->detection;
  for (const auto& [field, stamp] : {std::pair{"{delivered}", result.delivered}, {"{installed}", result.installed}}) {
    const std::size_t at = line.find(field);
    if (at != std::string::npos) line.replace(at, std::string(field).size(), std::to_string(stamp.value_or(0)));
  }
  return line;
}

// For a remediation's detection, and a run's line: nothing is to do here.
bool NothingToDo(const CheckResult& result) { return result.reason->detection != nullptr; }

// A command line the check does not know: why, and the usage, on standard
// error; no check.
constexpr int kUsageExitCode = 3;
int Refused(const std::string& why) {
  std::fprintf(stderr, "UpdaterCheck.exe: %s\n%s", why.c_str(), kCheckUsage);
  return kUsageExitCode;
}

void Silent(const std::string&) {}

// /run: the check, the run, the check again, and the line of that run, which
// is written whatever the run did; the run is left where it waits (for its
// tool, or for someone to answer its box). Exit code 0 when the run did what
// was due and nothing is left to do, else 1.
int RunAndSay(const CheckPlace& place, const std::string& folder, unsigned waitSeconds) {
  const CheckResult before = CheckWorkstation(place, Silent);
  const WatchedRun watched = StartAndWatchRun(folder, waitSeconds);
  if (watched.seen == RunSeen::NotStarted) std::fprintf(stderr, "UpdaterCheck.exe: %s\n", watched.refused.c_str());
  const CheckResult after = CheckWorkstation(place, Silent);
  const std::string run = WhatTheRunDid(before, after, watched);
  Print(LineOf(after, run));
  std::fflush(stdout);
  const bool done = run == "installed" || run == "nothing-installed";
  return done && NothingToDo(after) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Started from a share or the delivery folder, like the updater: a DLL of
  // a system DLL's name there is never loaded.
  SearchSystemDirectoryOnly(FindSetDefaultDllDirectories());

  if (argc > 1 && IsSwitch(argv[1], "/stamp")) {
    if (argc == 2) return Refused("/stamp needs a file after it");
    for (int i = 2; i < argc; ++i) {
      const StampSeen seen = InspectVersionStamp(AnsiString(FullPath(argv[i])));
      std::string line = std::string(argv[i]) + ": " + std::to_string(seen.stamp);
      if (!seen.text.IsEmpty() && !seen.whole) line += " (the text \"" + seen.text.str() + "\" is not a whole number)";
      Print(line);
    }
    return 0;
  }
  if (argc > 1 && IsSwitch(argv[1], "/summary")) {
    return FleetSummaryCommand(std::vector<std::string>(argv + 2, argv + argc));
  }

  std::vector<std::string> given(argv + 1, argv + argc);
  const CheckArguments arguments = ReadCheckArguments(given);
  if (!arguments.refused.empty()) return Refused(arguments.refused);
  const Form form = arguments.form;
  std::string refused;
  CheckPlace place;
  if (!arguments.toolFolder.empty()) place.toolFolder = FullFolder(arguments.toolFolder, refused);
  const std::string folder = FullFolder(arguments.deliveryFolder, refused);
  if (!refused.empty()) return Refused(refused);
  place.deliveryFolder = AnsiString(folder);

  if (form == Form::Run) return RunAndSay(place, folder, arguments.waitSeconds);
  const CheckResult result = CheckWorkstation(place, [form](const std::string& line) {
    if (form == Form::Report || form == Form::ReportAndJson) Print(line);
  });
  int exitCode = result.reason->exitCode;
  switch (form) {
    case Form::Report:
    case Form::Run:
      break;
    case Form::Json:
    case Form::ReportAndJson:
      Print(LineOf(result));
      break;
    case Form::Detect:
      if (const std::string line = DetectionLine(result); !line.empty()) Print(line);
      exitCode = 0;
      break;
    case Form::Remediate:
      Print(LineOf(result));
      exitCode = NothingToDo(result) ? 0 : 1;
      break;
  }
  std::fflush(stdout);
  return exitCode;
}
