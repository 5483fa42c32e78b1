#include "frame/process.h"

#include <cstdlib>
#include <cstring>

#include "classlib/Forms.h"
#include "frame/command_line.h"
#include "frame/dll_search.h"

namespace {

int ShowCommandFromStartup() {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWDEFAULT;
}

// A failure outside the class library's exception family: the run time's box,
// captioned with the executable's file name, then the end at once, exit code 3,
// with no exit procedures. A deployment tool must not count it as a success.
[[noreturn]] void EndAbnormally() {
  char path[256] = {};
  GetModuleFileNameA(nullptr, path, sizeof path - 1);
  const char* slash = std::strrchr(path, '\\');
  MessageBoxA(nullptr, "Abnormal program termination", slash != nullptr ? slash + 1 : path, MB_OK | MB_ICONERROR);
  std::_Exit(3);
}

}  // namespace

int RunProcess(WinMainProc winMain) {
  // Before anything is loaded on demand.
  SearchSystemDirectoryOnly(FindSetDefaultDllDirectories());
  // Then the run time takes the command line, before the run itself.
  const char* commandLine = GetCommandLineA();
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  int result = 0;
  try {
    TApplication application(instance);
    Application = &application;
    result = winMain(instance, nullptr, const_cast<LPSTR>(CommandLineTail(commandLine)), ShowCommandFromStartup());
    Application = nullptr;
  } catch (...) {
    EndAbnormally();
  }
  return result;
}
