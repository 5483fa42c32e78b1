// UpdaterCheck.exe: the workstation check from a console, for admins and
// deployment tools.
//   UpdaterCheck.exe [/tool FOLDER] [DELIVERY_FOLDER]            the report and a verdict; exit code 0, 1 or 2
//   UpdaterCheck.exe /json [/tool FOLDER] [DELIVERY_FOLDER]      the outcome as one line of JSON; the same exit codes
//   UpdaterCheck.exe /report /json ...                           the report, then that line: one check for both
//   UpdaterCheck.exe /detect [/tool FOLDER] [DELIVERY_FOLDER]    one line and exit code 0 when nothing is to do; else
//   nothing, 0 UpdaterCheck.exe /remediate [/tool FOLDER] [DELIVERY_FOLDER] the JSON line; exit code 0 when nothing is
//   to do, else 1 UpdaterCheck.exe /summary FOLDER                             what a folder of such lines says of a
//   fleet UpdaterCheck.exe /stamp FILE...                              the version stamp a run reads from each file
#include <cstdio>
#include <string>
#include <vector>

#include "check/check.h"
#include "fleet/outcome.h"
#include "fleet/summary.h"
#include "frame/dll_search.h"
#include "platform/handles.h"
#include "platform/win32.h"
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

void Print(const std::string& line) { std::printf("%s\n", line.c_str()); }

// The machine's names are ANSI; the line is UTF-8, as JSON is.
std::string Utf8(const std::string& ansi) {
  const int wide = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (wide <= 0) return "";
  std::wstring text(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), text.data(), wide);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

std::string ComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? std::string(name, size) : "";
}

// DOMAIN\user of this process's token: the account whose run the check foretells.
std::string AccountName() {
  unique_handle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return "";
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) return "";
  char name[256] = {}, domain[256] = {};
  DWORD nameSize = sizeof name, domainSize = sizeof domain;
  SID_NAME_USE use;
  if (!LookupAccountSidA(nullptr, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, name, &nameSize, domain,
                         &domainSize, &use)) {
    return "";
  }
  return domainSize > 0 ? std::string(domain) + "\\" + name : std::string(name);
}

std::string OwnVersion() {
  char path[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return length > 0 && length < sizeof path ? ProgramVersion(path) : "";
}

// When the line is made, UTC, as the line says it.
std::string WrittenNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
  return UtcTimeText(static_cast<int64_t>((ticks - 116444736000000000ULL) / 10000000ULL));
}

std::string LineOf(const CheckResult& result) {
  Outcome outcome;
  outcome.written = WrittenNow();
  outcome.computer = Utf8(ComputerName());
  outcome.account = Utf8(AccountName());
  outcome.view = result.view;
  outcome.checkVersion = OwnVersion();
  outcome.updaterVersion = result.updaterVersion;
  outcome.verdict = result.category;
  outcome.delivered = result.delivered;
  outcome.installed = result.installed;
  outcome.reasons = result.reasons;
  for (const std::string& path : result.left) outcome.left.push_back(Utf8(path));
  return OutcomeLine(outcome);
}

// For a detection rule: a line when nothing is to do here, else none.
std::string DetectionLine(const CheckResult& result) {
  const std::string& why = result.reasons.front();
  if (result.category == "up-to-date") {
    return "up to date: delivered " + std::to_string(result.delivered.value_or(0)) + ", installed " +
           std::to_string(result.installed.value_or(0));
  }
  if (result.category != "not-applicable") return "";
  if (why == "not-zemo") return "not applicable: not a ZEMO platform";
  if (why == "not-registered") return "not applicable: the firewall tool is not registered for this account";
  return "not applicable: nothing delivered";
}

enum class Form { Report, Json, ReportAndJson, Detect, Remediate };

}  // namespace

int main(int argc, char** argv) {
  // Started from a share or the delivery folder, like the updater: a DLL of
  // a system DLL's name there is never loaded.
  SearchSystemDirectoryOnly(FindSetDefaultDllDirectories());

  if (argc > 1 && IsSwitch(argv[1], "/stamp")) {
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

  Form form = Form::Report;
  bool report = false;
  CheckPlace place;
  std::string folder = ".";
  for (int i = 1; i < argc; ++i) {
    if (IsSwitch(argv[i], "/json")) {
      form = Form::Json;
    } else if (IsSwitch(argv[i], "/report")) {
      report = true;
    } else if (IsSwitch(argv[i], "/detect")) {
      form = Form::Detect;
    } else if (IsSwitch(argv[i], "/remediate")) {
      form = Form::Remediate;
    } else if (IsSwitch(argv[i], "/tool") && i + 1 < argc) {
      place.toolFolder = FullPath(argv[++i]);
    } else {
      folder = argv[i];
    }
  }
  if (report && form == Form::Json) form = Form::ReportAndJson;
  folder = FullPath(folder.c_str());
  // The report joins names with a backslash: "C:\" becomes "C:".
  if (folder.size() >= 3 && folder.back() == '\\') folder.pop_back();
  place.deliveryFolder = AnsiString(folder);

  const CheckResult result = CheckWorkstation(place, [form](const std::string& line) {
    if (form == Form::Report || form == Form::ReportAndJson) Print(line);
  });
  int exitCode = static_cast<int>(result.verdict);
  switch (form) {
    case Form::Report:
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
      exitCode = result.category == "up-to-date" || result.category == "not-applicable" ? 0 : 1;
      break;
  }
  std::fflush(stdout);
  return exitCode;
}
