/*
 * Runs the checker as a child process and captures its output, and builds or strips the
 * workstation state that the checker reads. A test first puts registry values and files in place
 * through Standard, Ready or their smaller pieces, may then take single parts away, and last runs
 * the program. That state lives in the machine's registry and on its drives, not in objects here,
 * so it outlasts each call. Failures to start the child or to remove a part are thrown as
 * std::runtime_error.
 */
#include "check_run.h"

#include <stdexcept>

#include "platform/handles.h"
#include "updater_driver.h"
#include "workstation.h"

namespace CheckRun {

using namespace Workstation;

std::string CheckProgram() { return WindowsPathOf(CHECK_PATH); }

CheckOutput RunCheckAs(const std::string& program, std::string commandLine, const std::string& directory) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) throw std::runtime_error("CreatePipe");
  // The child inherits every inheritable handle, so the read end is excluded and stays with this
  // process alone.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, directory.c_str(), &startup, &process);
  // Saved at once, because the CloseHandle calls below may overwrite the thread's last error.
  const DWORD startError = GetLastError();
  // While this process held a write end, ReadFile would never report the end of the pipe and the
  // loop below would hang.
  CloseHandle(writeEnd);
  CheckOutput output;
  if (!started) {
    CloseHandle(readEnd);
    throw std::runtime_error("CreateProcessA " + commandLine + ": error " + std::to_string(startError));
  }
  // Drained before the wait for the exit: a child that fills the pipe blocks until someone reads,
  // and would never end.
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) output.text.append(buffer, got);
  CloseHandle(readEnd);
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &output.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return output;
}

CheckOutput RunCheck(const std::string& arguments, const std::string& directory) {
  return RunCheckAs(CheckProgram(), "UpdaterCheck.exe " + arguments, directory);
}

std::string Configuration(const std::string& stamp) { return "[VERSION]\r\nVERSION=" + stamp + "\r\n[RULES]\r\n"; }
std::string Delivery(const std::string& stamp) { return Configuration(stamp) + "allow=tcp:443\r\n"; }
std::string Utf16WithMark(const std::string& text) {
  std::string wide = "\xFF\xFE";
  // Appending a zero byte gives correct UTF-16LE for ASCII only: "4" becomes 34 00.
  for (char c : text) wide += std::string{c, '\0'};
  return wide;
}

REGSAM OtherView() {
#ifdef _WIN64
  return KEY_WOW64_32KEY;
#else
  BOOL underWow64 = FALSE;
  // If the call fails, underWow64 stays FALSE and the result is 0, as on 32-bit Windows.
  IsWow64Process(GetCurrentProcess(), &underWow64);
  return underWow64 ? KEY_WOW64_64KEY : 0;
#endif
}

void Zemo() { SetPlatform(REG_SZ, "ZEMO"); }
void Registered(const std::string& entry) { SetToolCommandLine(REG_SZ, entry); }
void Tool(const std::string& folder) {
  MakeDirectories(folder);
  InstallTool(WindowsPathOf(STANDIN_PATH), folder);
}
void Installed(const std::string& stamp, const std::string& folder) {
  Tool(folder);
  WriteFile(folder + "\\instfire.ini", Configuration(stamp));
}
void Delivered(const std::string& directory, const std::string& stamp) {
  WriteFile(directory + "\\data.vor", Delivery(stamp));
}
void Ready(const std::string& caseDirectory) {
  Zemo();
  Registered(ReadyWorkstation::kToolProgramOnC);
  Tool(kToolOnC);
  WriteFile(kOnC + "instfire.ini", ReadyWorkstation::kInstalledV1);
  WriteFile(caseDirectory + "\\data.vor", ReadyWorkstation::kDeliveredV5);
}

namespace {
// A file that is already absent throws too, so a case cannot take away what was never set up.
void Removed(const std::string& path) {
  if (!DeleteFileA(path.c_str()))
    throw std::runtime_error("DeleteFileA " + path + ": error " + std::to_string(GetLastError()));
}
}  // namespace

void NoPlatform() {
  const LONG status = RegDeleteKeyA(HKEY_LOCAL_MACHINE, kPlatformKey);
  if (status != ERROR_SUCCESS)
    throw std::runtime_error("RegDeleteKeyA HKLM\\SOFTWARE\\VORDA: error " + std::to_string(status));
}
void NotRegistered() {
  unique_hkey autostart;
  LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, kAutostartKey, 0, KEY_SET_VALUE, autostart.put());
  // Reached only with an open key; otherwise the open's own error goes to the throw below.
  if (status == ERROR_SUCCESS) status = RegDeleteValueA(autostart.get(), "Firewall.exe");
  if (status != ERROR_SUCCESS)
    throw std::runtime_error("RegDeleteValueA Firewall.exe: error " + std::to_string(status));
}
void NothingDelivered(const std::string& caseDirectory) { Removed(caseDirectory + "\\data.vor"); }
void NothingInstalled(const std::string& folder) { Removed(folder + "\\instfire.ini"); }
void NoToolFolder() {
  // RemoveDirectoryA takes only an empty folder, so both files go first, and any further file in
  // it makes this throw.
  Removed(kOnC + "Firewall.exe");
  NothingInstalled();
  if (!RemoveDirectoryA(kToolOnC)) throw std::runtime_error(std::string("RemoveDirectoryA ") + kToolOnC);
}

// Creates the tool's folder but not `directory`, which callers make beforehand.
void Standard(const std::string& directory, const std::string& installed, const std::string& delivered) {
  Zemo();
  Registered();
  Installed(installed);
  Delivered(directory, delivered);
}

}  // namespace CheckRun
