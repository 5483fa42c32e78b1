#include "check/run_form.h"

#include "platform/handles.h"
#include "platform/win32.h"
// After windows.h, which they do not include themselves.
#include <shellapi.h>
#include <tlhelp32.h>

#include "update/system_reason.h"

namespace {

constexpr DWORD kLookEveryMs = 100;
// ERROR_ELEVATION_REQUIRED, which these headers do not name.
constexpr DWORD kElevationRequired = 740;

struct Watch {
  DWORD processId;
  FILETIME started;  // the run's start: an older process with its id as parent is another's child
};

// Windows starts a program that its manifest lets run elevated
// (highestAvailable, for an administrator with UAC on) only through the
// consent prompt, which CreateProcessA does not show: it refuses with
// error 740 (elevation required), and cmd, as the check here, then asks the shell.
// Shell32 is loaded from the system folder only then, so that the check
// imports no DLL beyond the four it needs.
DWORD StartThroughTheShell(const std::string& program, const std::string& folder, unique_handle& process) {
  const unique_hmodule shell(LoadLibraryExA("shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!shell) return GetLastError();
  using ShellExecuteExFunction = BOOL(WINAPI*)(SHELLEXECUTEINFOA*);
  const auto execute =
      reinterpret_cast<ShellExecuteExFunction>(reinterpret_cast<void*>(GetProcAddress(shell.get(), "ShellExecuteExA")));
  if (execute == nullptr) return GetLastError();
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  info.lpFile = program.c_str();
  info.lpParameters = "SILENT";
  info.lpDirectory = folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!execute(&info)) return GetLastError();
  if (info.hProcess == nullptr) return ERROR_INVALID_HANDLE;
  process.reset(info.hProcess);
  return ERROR_SUCCESS;
}

bool Earlier(const FILETIME& a, const FILETIME& b) { return CompareFileTime(&a, &b) < 0; }

FILETIME StartOf(HANDLE process) {
  FILETIME created{}, ended{}, kernel{}, user{};
  GetProcessTimes(process, &created, &ended, &kernel, &user);
  return created;
}

// Whether path lies in the Windows folder: a program of the system's own,
// which a process may start without asking for it (Wine starts its desktop,
// explorer.exe, as a child of the first process that needs one).
bool IsPartOfWindows(const std::string& path) {
  char windows[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
  if (length == 0 || length >= sizeof windows) return false;
  std::string folder(windows, length);
  if (folder.back() != '\\') folder += '\\';
  return path.size() > folder.size() && lstrcmpiA(path.substr(0, folder.size()).c_str(), folder.c_str()) == 0;
}

// The image a process runs, by its full path; empty when it cannot be read.
std::string ImageOf(HANDLE process) {
  char path[MAX_PATH * 4] = {};
  DWORD size = sizeof path;
  return QueryFullProcessImageNameA(process, 0, path, &size) ? std::string(path, size) : "";
}

// Whether a process that the run started is running: after its install, or
// its attempt at one, the run starts the firewall tool again and waits for
// it, without a limit. A program of Windows' own that the run's process
// brought up is not the tool.
bool HasChild(const Watch& watch) {
  const unique_hfile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID != watch.processId) continue;
    const unique_handle child(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    // A process ids were reused for: its parent was an earlier process.
    if (child && !Earlier(StartOf(child.get()), watch.started) && !IsPartOfWindows(ImageOf(child.get()))) return true;
  }
  return false;
}

BOOL CALLBACK FindShownWindow(HWND window, LPARAM found) {
  auto* watch = reinterpret_cast<std::pair<DWORD, bool>*>(found);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != watch->first || !IsWindowVisible(window)) return TRUE;
  watch->second = true;
  return FALSE;
}

// Whether the run shows a box: its only windows on the screen are its
// boxes, and a failure box waits until someone presses OK.
bool ShowsBox(const Watch& watch) {
  std::pair<DWORD, bool> found{watch.processId, false};
  EnumWindows(FindShownWindow, reinterpret_cast<LPARAM>(&found));
  return found.second;
}

// Nothing to install: the check's reason has a detection rule's line.
bool NothingToInstall(const CheckResult& result) { return result.reason->detection != nullptr; }

}  // namespace

WatchedRun StartAndWatchRun(const std::string& deliveryFolder, unsigned waitSeconds) {
  // Named by its full path: nothing is searched for, and the delivery folder
  // is the run's current directory, where it reads .\data.vor.
  const std::string program = deliveryFolder + "\\Updater.exe";
  std::string commandLine = "\"" + program + "\" SILENT";
  // The run inherits no handle and has no standard handles: a run left
  // waiting for its tool or its box holds neither the caller's pipe (a
  // console that waits for the output's end) nor the file that a logon
  // script writes the line to. (Without STARTF_USESTDHANDLES, Wine hands the
  // child the caller's own output as its standard output.)
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = INVALID_HANDLE_VALUE;
  unique_process_information started;
  unique_handle process;
  DWORD error = ERROR_SUCCESS;
  if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, deliveryFolder.c_str(),
                     &startup, started.put())) {
    // The watch needs the process only; its first thread is let go at once.
    const PROCESS_INFORMATION info = started.release();
    const unique_handle thread(info.hThread);
    process.reset(info.hProcess);
  } else {
    error = GetLastError();
    if (error == kElevationRequired) error = StartThroughTheShell(program, deliveryFolder, process);
  }
  if (error != ERROR_SUCCESS) {
    return {RunSeen::NotStarted, WithSystemReason(AnsiString(program + " could not be started"), error).str()};
  }
  const Watch watch{GetProcessId(process.get()), StartOf(process.get())};
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(waitSeconds) * 1000;
  for (;;) {
    if (WaitForSingleObject(process.get(), kLookEveryMs) != WAIT_TIMEOUT) return {RunSeen::Ended, ""};
    if (ShowsBox(watch)) return {RunSeen::BoxShown, ""};
    if (HasChild(watch)) return {RunSeen::ToolStarted, ""};
    if (GetTickCount64() >= deadline) return {RunSeen::StillRunning, ""};
  }
}

std::string WhatTheRunDid(const CheckResult& before, const CheckResult& after, const WatchedRun& watched) {
  if (watched.seen == RunSeen::NotStarted) return "not-started";
  // A run installs only a stamp greater than the one in place, and starts the
  // tool only after an install; where the check before it stopped short of
  // the stamps, the tool's start is the one sign.
  const bool installed =
      before.installed && after.installed ? *after.installed > *before.installed : watched.seen == RunSeen::ToolStarted;
  if (installed) return watched.seen == RunSeen::BoxShown ? "installed-tool-not-restarted" : "installed";
  if (watched.seen == RunSeen::StillRunning) return "still-running";
  return NothingToInstall(before) ? "nothing-installed" : "failed";
}
