// The process entry: the application object, the command-line tail and the
// show command, then the update run, called once; its result is the exit code.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "classlib/Forms.h"
#include "frame/command_line.h"
#include "frame/dll_search.h"
#include "platform/win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLineTail, int showCommand);

namespace {

int ShowCommandFromStartup() {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWDEFAULT;
}

// A failure outside the class library's exception family: the run time's box,
// captioned with the executable's file name, then the end at once, exit code 3,
// with no exit procedures.
[[noreturn]] void EndAbnormally() {
  char path[256] = {};
  GetModuleFileNameA(nullptr, path, sizeof path - 1);
  const char* slash = std::strrchr(path, '\\');
  MessageBoxA(nullptr, "Abnormal program termination", slash != nullptr ? slash + 1 : path, MB_OK | MB_ICONERROR);
  _exit(3);
}

}  // namespace

int main() {
  // Before anything is loaded on demand.
  SearchSystemDirectoryOnly(FindSetDefaultDllDirectories());
  // Then the run time takes the command line, before the run itself.
  const char* commandLine = GetCommandLineA();
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  int result = 0;
  try {
    TApplication application(instance);
    Application = &application;
    result = WinMain(instance, nullptr, const_cast<LPSTR>(CommandLineTail(commandLine)), ShowCommandFromStartup());
    Application = nullptr;
  } catch (...) {
    EndAbnormally();
  }
  return result;
}
