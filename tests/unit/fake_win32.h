// Test doubles for the Win32 functions the program calls, for the native
// build: an in-memory registry and profile store, and a record of every call
// that reaches the file system, processes and the screen.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32.h"

struct FakeRegistryValue {
  DWORD type = REG_SZ;
  std::string data;  // the stored bytes, a string's NUL included
};

struct FakeMessageBox {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
};

struct FakeWin32 {
  // Registry: keys by "root\path" with no trailing backslash, as created.
  std::map<std::string, std::map<std::string, FakeRegistryValue>> keys;
  bool refuseOpen = false;          // RegCreateKeyExA/RegOpenKeyExA answer ERROR_ACCESS_DENIED
  bool failSecondQuery = false;     // the read after a successful size query fails
  int openHandles = 0;
  std::vector<std::string> registryCalls;  // "RegCreateKeyExA root path access options", ...

  // Profiles: file path -> the value GetPrivateProfileStringA finds for
  // section VERSION, key VERSION.
  std::map<std::string, std::string> profiles;
  std::vector<std::string> profileCalls;

  std::vector<std::string> fileCalls;  // "CopyFileA src dst 0", "SetFileAttributesA path 128", ...
  bool copyFails = false;
  bool startFails = false;
  std::string startedCommandLine, startedDirectory;
  STARTUPINFOA startedWith{};
  int closedHandles = 0;

  std::string commandLine = "Updater.exe";
  std::string modulePath = "C:\\Tools\\UPDATER.EXE";
  std::vector<FakeMessageBox> boxes;
  std::map<HWND, std::string> windows;
};

// The state every fake reads and writes; reset by each test that uses it.
FakeWin32& Fake();
void ResetFake();
std::string RegistryPath(HKEY root, const std::string& path);
