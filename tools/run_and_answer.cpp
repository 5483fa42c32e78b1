// Starts a program by an exact command line and answers its message boxes as
// a user would: each box's caption and text are printed, then OK is pressed.
// Prints the program's exit code when it ends. For the demo and for driving
// the program by hand under Wine, where boxes block until someone answers.
//   run_and_answer.exe <command line of the program to start>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Search {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char className[32] = {};
  GetClassNameA(window, className, sizeof className);
  if (owner == search->processId && std::string(className) == "#32770") {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

std::string WindowText(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

}  // namespace

int main() {
  // Everything after our own name, taken as it stands.
  const char* commandLine = GetCommandLineA();
  if (*commandLine == '"') {
    commandLine = std::strchr(commandLine + 1, '"');
    commandLine = commandLine ? commandLine + 1 : "";
  } else {
    while (*commandLine && *commandLine != ' ' && *commandLine != '\t') ++commandLine;
  }
  while (*commandLine == ' ' || *commandLine == '\t') ++commandLine;
  std::string target = commandLine;
  if (target.empty()) {
    std::fprintf(stderr, "usage: run_and_answer.exe <command line>\n");
    return 2;
  }

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, target.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::printf("could not start: %s (error %lu)\n", target.c_str(), GetLastError());
    return 2;
  }
  while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    Search search{process.dwProcessId, nullptr};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) continue;
    std::printf("box \"%s\": %s\n", WindowText(search.found).c_str(),
                WindowText(GetDlgItem(search.found, 0xFFFF)).c_str());
    std::fflush(stdout);
    PostMessageA(search.found, WM_COMMAND, IDOK, 0);
    // Let the box go before looking again.
    while (IsWindow(search.found) && WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
    }
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::printf("exit code %lu\n", exitCode);
  return 0;
}
