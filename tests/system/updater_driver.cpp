#include "updater_driver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/handles.h"

namespace {

constexpr int kMessageBoxTextId = 0xFFFF;

std::string WindowText(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

struct BoxSearch {
  DWORD processId;
  const std::set<HWND>* answered;
  std::vector<HWND> found;
};

// A message box is a dialog of class #32770; it is read only once visible,
// that is after its texts have been filled in.
BOOL CALLBACK CollectNewBoxes(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<BoxSearch*>(parameter);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId != search->processId || !IsWindowVisible(window)) return TRUE;
  char className[32] = {};
  GetClassNameA(window, className, sizeof className);
  if (std::strcmp(className, "#32770") == 0 && search->answered->count(window) == 0) search->found.push_back(window);
  return TRUE;
}

Box ReadBox(HWND box, DWORD processId) {
  Box read;
  read.shownAt = GetTickCount();
  read.caption = WindowText(box);
  read.text = WindowText(GetDlgItem(box, kMessageBoxTextId));
  const HWND owner = GetWindow(box, GW_OWNER);
  read.ownerless = owner == nullptr;
  DWORD ownerProcessId = 0;
  if (owner != nullptr) GetWindowThreadProcessId(owner, &ownerProcessId);
  read.ownedByHiddenWindowOfProcess = owner != nullptr && ownerProcessId == processId && !IsWindowVisible(owner);
  return read;
}

// Reads the boxes the process shows that were not answered yet, in the order
// they appear, and presses the answer's button on each.
void AnswerNewBoxes(DWORD processId, std::set<HWND>& answered, std::vector<Box>& boxes, int answer = IDOK) {
  BoxSearch search{processId, &answered, {}};
  EnumWindows(CollectNewBoxes, reinterpret_cast<LPARAM>(&search));
  for (HWND box : search.found) {
    boxes.push_back(ReadBox(box, processId));
    answered.insert(box);
    PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
  }
}

// The pace of the driver's looks for a run's boxes: between two looks it
// waits on the run, and the wait ends early when the run ends. A pace, not a
// limit: nothing fails when a busy machine makes a look late, so it is not
// scaled; the limits are (kRunLimitMs and the others, through ScaledMs).
// Each look is a round of calls to the Wine server, taken from the run it
// watches: at 5 ms the looks cost the emulated PC's system tests an eighth
// of their time. A box is still read and answered within a few hundredths of
// a second of appearing, long before the stand-in tool, which outlasts the
// updater's boxes, ends.
constexpr DWORD kLookIntervalMs = 25;

// A run still going at its limit is ended, and given a moment to go.
void StopAtTheLimit(HANDLE process) {
  TerminateProcess(process, 99);
  WaitForSingleObject(process, ScaledMs(kKillWaitMs));
}

// Elapsed milliseconds from the performance counter, a monotonic clock of the
// calling process, for the limit and for the failure message.
class Stopwatch {
 public:
  Stopwatch() {
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&start_);
  }
  DWORD ElapsedMs() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<DWORD>((now.QuadPart - start_.QuadPart) * 1000 / frequency_.QuadPart);
  }

 private:
  LARGE_INTEGER frequency_{}, start_{};
};

// This process's environment block with one more "NAME=value", for a child.
std::vector<char> EnvironmentWith(const std::string& assignment) {
  std::vector<char> block;
  char* const strings = GetEnvironmentStringsA();
  for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
    block.insert(block.end(), entry, entry + std::strlen(entry) + 1);
  }
  FreeEnvironmentStringsA(strings);
  block.insert(block.end(), assignment.begin(), assignment.end());
  block.push_back('\0');
  block.push_back('\0');
  return block;
}

}  // namespace

RunOutcome RunUpdater(const std::string& executable, const std::string& commandLine,
                      const std::string& currentDirectory, DWORD limitMs, int answer) {
  RunOutcome outcome;
  outcome.limitMs = limitMs;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  unique_process_information updater;
  const Stopwatch stopwatch;
  // The program name is given apart, so that the command line reaches the
  // updater exactly as written here, however odd its quoting.
  std::vector<char> modifiable(commandLine.begin(), commandLine.end());
  modifiable.push_back('\0');
  if (!CreateProcessA(executable.empty() ? nullptr : executable.c_str(), modifiable.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, currentDirectory.empty() ? nullptr : currentDirectory.c_str(), &startup,
                      updater.put())) {
    outcome.startError = GetLastError();
    outcome.elapsedMs = stopwatch.ElapsedMs();
    return outcome;
  }

  const PROCESS_INFORMATION& process = updater.get();
  std::set<HWND> answered;
  for (;;) {
    const DWORD waited = WaitForSingleObject(process.hProcess, kLookIntervalMs);
    AnswerNewBoxes(process.dwProcessId, answered, outcome.boxes, answer);
    if (waited == WAIT_OBJECT_0) {
      outcome.ended = true;
      break;
    }
    if (limitMs != INFINITE && stopwatch.ElapsedMs() > limitMs) {
      StopAtTheLimit(process.hProcess);
      break;
    }
  }
  outcome.elapsedMs = stopwatch.ElapsedMs();
  GetExitCodeProcess(process.hProcess, &outcome.exitCode);
  return outcome;
}

std::vector<RunOutcome> RunUpdatersTogether(const std::vector<TogetherRun>& runs, const std::string& executable,
                                            const std::string& commandLine, DWORD limitMs) {
  const int count = static_cast<int>(runs.size());
  std::vector<RunOutcome> outcomes(count);
  std::vector<unique_process_information> updaters(count);
  std::vector<std::set<HWND>> answered(count);
  const Stopwatch stopwatch;
  for (int i = 0; i < count; ++i) {
    outcomes[i].limitMs = limitMs;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::vector<char> modifiable(commandLine.begin(), commandLine.end());
    modifiable.push_back('\0');
    std::vector<char> environment = EnvironmentWith("UPDATER_TEST_RUN=" + std::to_string(i + 1));
    // Held at their first instruction, so that both start their runs at the
    // same moment, not one process start apart.
    if (!CreateProcessA(executable.c_str(), modifiable.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        environment.data(), runs[i].currentDirectory.c_str(), &startup, updaters[i].put())) {
      outcomes[i].startError = GetLastError();
    }
  }
  for (int i = 0; i < count; ++i) {
    if (updaters[i].get().hThread != nullptr) ResumeThread(updaters[i].get().hThread);
  }
  for (;;) {
    bool running = false;
    for (int i = 0; i < count; ++i) {
      const PROCESS_INFORMATION& process = updaters[i].get();
      if (process.hProcess == nullptr || outcomes[i].ended) continue;
      const DWORD waited = WaitForSingleObject(process.hProcess, kLookIntervalMs);
      AnswerNewBoxes(process.dwProcessId, answered[i], outcomes[i].boxes);
      if (waited == WAIT_OBJECT_0) {
        outcomes[i].ended = true;
        outcomes[i].elapsedMs = stopwatch.ElapsedMs();
        GetExitCodeProcess(process.hProcess, &outcomes[i].exitCode);
      } else {
        running = true;
      }
    }
    if (!running) break;
    if (limitMs != INFINITE && stopwatch.ElapsedMs() > limitMs) {
      for (int i = 0; i < count; ++i) {
        if (updaters[i].get().hProcess == nullptr || outcomes[i].ended) continue;
        StopAtTheLimit(updaters[i].get().hProcess);
        outcomes[i].elapsedMs = stopwatch.ElapsedMs();
      }
      break;
    }
  }
  return outcomes;
}

std::string Unfinished(const RunOutcome& outcome) {
  if (outcome.ended) return "";
  if (outcome.startError != ERROR_SUCCESS) {
    return "CreateProcessA failed after " + std::to_string(outcome.elapsedMs) + " ms, error " +
           std::to_string(outcome.startError);
  }
  return "still running after " + std::to_string(outcome.elapsedMs) + " ms, at the time limit of " +
         std::to_string(outcome.limitMs) + " ms";
}

std::string WindowsPathOf(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}
