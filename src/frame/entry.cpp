// The process entry: the application object, the command-line tail and the
// show command, then the update run, called once; its result is the exit code.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "classlib/Forms.h"
#include "frame/command_line.h"
#include "platform/win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLineTail, int showCommand);

namespace {

// The program runs elevated from a share or a delivery folder, and its current
// directory holds the delivered configuration: a DLL of a system DLL's name
// left in either folder must not be loaded when this process or USER32 loads
// one on demand. From here on only the system directory is searched. Windows 7
// without its loader update lacks SetDefaultDllDirectories; there, taking the
// current directory out of the search is what can be done.
void SearchSystemDirectoryOnly() {
  using SetDefaultDllDirectoriesProc = BOOL(WINAPI*)(DWORD);
  const FARPROC found = GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
  // Through void(*)(): the one function-pointer type GCC lets a cast go through unremarked.
  const auto setDefaultDllDirectories =
      reinterpret_cast<SetDefaultDllDirectoriesProc>(reinterpret_cast<void (*)()>(found));
  if (setDefaultDllDirectories != nullptr && setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE) return;
  SetDllDirectoryA("");
}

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
  SearchSystemDirectoryOnly();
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
