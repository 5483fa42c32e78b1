// Starts a command line, such as a logon script under cmd, and plays the user
// for everything it starts in turn: a box of any process on the desktop is
// read and answered with OK, as the user at a logon would press it. Prints
// each box ("box "CAPTION": TEXT"), then the started program's exit code.
//   answer_any_box.exe <command line>
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>

#include "frame/command_line.h"

namespace {

std::set<HWND> answered;

BOOL CALLBACK AnswerBox(HWND window, LPARAM) {
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  if (std::string(className) != "#32770" || !IsWindowVisible(window) || answered.count(window) != 0) return TRUE;
  answered.insert(window);
  char caption[256] = {};
  char text[1024] = {};
  GetWindowTextA(window, caption, sizeof caption);
  // A message box's text is its static control 0xFFFF.
  GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
  std::printf("box \"%s\": %s\n", caption, text);
  std::fflush(stdout);
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  return TRUE;
}

}  // namespace

int main() {
  std::string commandLine = CommandLineTail(GetCommandLineA());
  if (commandLine.empty()) {
    std::fprintf(stderr, "usage: answer_any_box.exe <command line>\n");
    return 2;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::printf("could not start (error %lu): %s\n", GetLastError(), commandLine.c_str());
    return 2;
  }
  CloseHandle(process.hThread);
  // Until the started program ends, and once more after it, for a box that
  // a process it left behind shows late.
  while (WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT) EnumWindows(AnswerBox, 0);
  EnumWindows(AnswerBox, 0);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  std::printf("exit code %lu\n", exitCode);
  return 0;
}
