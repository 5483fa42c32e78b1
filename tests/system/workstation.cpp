#include "workstation.h"

#include <sddl.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/handles.h"
#include "updater_driver.h"

namespace Workstation {
namespace {

const char* const kPlainFolder = "C:\\UpdaterSystem\\bin";
const char* const kBlankFolder = "C:\\Updater System";
const char* const kCases = "C:\\UpdaterSystem\\cases";
const char* const kToolTrees[] = {"C:\\APP", "E:\\APP", "F:\\APP"};
// What FillDriveLeaving writes in the root of the drive it fills.
const char* const kFillerName = "filler.bin";

// A set-up or clean-up step that did not do its work ends the case: a case in
// which the program must change nothing would otherwise pass on a workstation
// that was never set up.
[[noreturn]] void StepFailed(const std::string& step, DWORD error) {
  throw std::runtime_error("set-up step failed: " + step + ": error " + std::to_string(error));
}
void Check(BOOL done, const std::string& step) {
  if (!done) StepFailed(step, GetLastError());
}
void CheckRegistry(LONG status, const std::string& step) {
  if (status != ERROR_SUCCESS) StepFailed(step, static_cast<DWORD>(status));
}
// Removing what is not there is no failure.
bool Absent(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// A program that has just ended can still hold its image and its current
// directory for a moment while the system lets go of it, the longer the
// busier the machine: replacing or removing them is then refused (sharing
// violation), or a removal is left pending and refuses the next copy (access
// denied). Such a step is tried again for a while; a refusal that lasts is
// reported like any other.
template <class Step>
void Settled(
    Step step, const std::string& name, bool (*ignored)(DWORD) = [](DWORD) { return false; }) {
  const DWORD deadline = GetTickCount() + ScaledMs(kSettleMs);
  for (;;) {
    if (step()) return;
    const DWORD error = GetLastError();
    if (ignored(error)) return;
    const bool passing = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                         error == ERROR_DIR_NOT_EMPTY || error == ERROR_LOCK_VIOLATION;
    if (!passing || static_cast<LONG>(GetTickCount() - deadline) >= 0) StepFailed(name, error);
    Sleep(50);
  }
}

// Read-only files are not deleted, even by root under Wine: clear the marks first.
void RemoveFile(const std::string& path) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  Settled([&] { return DeleteFileA(path.c_str()) != FALSE; }, "DeleteFileA " + path, Absent);
}

struct FindHandle {
  HANDLE handle;
  ~FindHandle() {
    if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
  }
};

void RemoveTree(const std::string& path) {
  {
    WIN32_FIND_DATAA found{};
    const FindHandle search{FindFirstFileA((path + "\\*").c_str(), &found)};
    if (search.handle != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(path + "\\" + name);
        } else {
          RemoveFile(path + "\\" + name);
        }
      } while (FindNextFileA(search.handle, &found));
    }
  }
  Settled([&] { return RemoveDirectoryA(path.c_str()) != FALSE; }, "RemoveDirectoryA " + path, Absent);
}

std::string RootName(HKEY root) { return root == HKEY_LOCAL_MACHINE ? "HKLM\\" : "HKCU\\"; }

void DeleteKeyTree(HKEY root, const char* key) {
  const LONG status = RegDeleteTreeA(root, key);
  if (status != ERROR_FILE_NOT_FOUND) CheckRegistry(status, "RegDeleteTreeA " + RootName(root) + key);
}

std::string ViewName(REGSAM view) {
  return view == KEY_WOW64_32KEY ? " (32-bit view)" : view == KEY_WOW64_64KEY ? " (64-bit view)" : "";
}

void SetValue(HKEY root, const char* key, const char* name, DWORD type, const std::string& data, REGSAM view = 0) {
  const std::string where = RootName(root) + key + ViewName(view);
  unique_hkey opened;
  CheckRegistry(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, opened.put(), nullptr),
                "RegCreateKeyExA " + where);
  CheckRegistry(RegSetValueExA(opened.get(), name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                               static_cast<DWORD>(data.size())),
                "RegSetValueExA " + where + " " + name);
}

void CopyTo(const std::string& from, const std::string& to) {
  Settled([&] { return CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE; }, "CopyFileA " + from + " " + to);
}

// What a case took from this account, given back by Clear(): the handles it
// holds open, and the descriptors it replaced, in the order replaced.
std::vector<unique_hfile> held;
std::vector<std::pair<std::string, std::string>> replacedDescriptors;

constexpr SECURITY_INFORMATION kDaclOnly = DACL_SECURITY_INFORMATION;

std::string DescriptorOf(const std::string& path) {
  DWORD size = 0;
  GetFileSecurityA(path.c_str(), kDaclOnly, nullptr, 0, &size);
  std::string descriptor(size, '\0');
  Check(size > 0 && GetFileSecurityA(path.c_str(), kDaclOnly, descriptor.data(), size, &size),
        "GetFileSecurityA " + path);
  return descriptor;
}

std::string ThisAccountsSid() {
  unique_handle token;
  Check(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()), "OpenProcessToken");
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  Check(GetTokenInformation(token.get(), TokenUser, user.data(), size, &size), "GetTokenInformation");
  char* text = nullptr;
  Check(ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text), "ConvertSidToStringSidA");
  const std::string sid = text;
  LocalFree(text);
  return sid;
}

// A file the run removed has no descriptor left to give back.
void GiveBackWhatACaseTook() {
  held.clear();
  auto replaced = std::exchange(replacedDescriptors, {});
  for (auto taken = replaced.rbegin(); taken != replaced.rend(); ++taken) {
    if (GetFileAttributesA(taken->first.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    Check(SetFileSecurityA(taken->first.c_str(), kDaclOnly, taken->second.data()), "SetFileSecurityA " + taken->first);
  }
}

}  // namespace

void DenyWrite(const std::string& path) {
  const std::string before = DescriptorOf(path);
  // Everyone else keeps every right: under Wine the file's owner loses its
  // write bits, the others keep theirs, so the file is not read-only.
  const std::string descriptor = "D:P(D;;FW;;;" + ThisAccountsSid() + ")(A;OICI;FA;;;WD)";
  unique_hlocal_security_descriptor denied;
  Check(
      ConvertStringSecurityDescriptorToSecurityDescriptorA(descriptor.c_str(), SDDL_REVISION_1, denied.put(), nullptr),
      "ConvertStringSecurityDescriptorToSecurityDescriptorA " + descriptor);
  Check(SetFileSecurityA(path.c_str(), kDaclOnly, denied.get()), "SetFileSecurityA " + path);
  replacedDescriptors.emplace_back(path, before);
}

void HoldOpen(const std::string& path, DWORD share) {
  unique_hfile file(
      CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  Check(static_cast<bool>(file), "CreateFileA " + path);
  held.push_back(std::move(file));
}

void Prepare(const std::string& updaterPath) {
  MakeDirectories(kPlainFolder);
  MakeDirectories(kBlankFolder);
  CopyTo(updaterPath, PlainUpdater());
  CopyTo(updaterPath, UpdaterInBlankFolder());
  Check(SetEnvironmentVariableA("FIREWALL_RECORD", kRecord), "SetEnvironmentVariableA FIREWALL_RECORD");
}

std::string PlainUpdater() { return std::string(kPlainFolder) + "\\Updater.exe"; }
std::string UpdaterInBlankFolder() { return std::string(kBlankFolder) + "\\Updater.exe"; }

void Dismantle() {
  Clear();
  RemoveTree(kRoot);
  RemoveTree(kBlankFolder);
}

void Clear() {
  GiveBackWhatACaseTook();
  DeleteKeyTree(HKEY_LOCAL_MACHINE, kPlatformKey);
  // Under WoW64 the key of the other view too; elsewhere both views are the
  // one key, gone by now. A run leaves no subkey there.
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    const LONG status = RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kPlatformKey, view, 0);
    if (status != ERROR_FILE_NOT_FOUND) {
      CheckRegistry(status, std::string("RegDeleteKeyExA HKLM\\") + kPlatformKey + ViewName(view));
    }
  }
  // The autostart key belongs to the machine: only our value goes, and the
  // key stays even when a case removed it.
  unique_hkey autostart;
  CheckRegistry(RegCreateKeyExA(HKEY_CURRENT_USER, kAutostartKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                autostart.put(), nullptr),
                std::string("RegCreateKeyExA HKCU\\") + kAutostartKey);
  const LONG removed = RegDeleteValueA(autostart.get(), "Firewall.exe");
  if (removed != ERROR_FILE_NOT_FOUND) CheckRegistry(removed, "RegDeleteValueA Firewall.exe");
  // A case may leave a folder where the staging file goes.
  const DWORD staging = GetFileAttributesA(kStagingFile);
  if (staging != INVALID_FILE_ATTRIBUTES && (staging & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    RemoveTree(kStagingFile);
  } else {
    RemoveFile(kStagingFile);
  }
  RemoveFile(kRecord);
  RemoveFile(std::string(kSmallDrive) + kFillerName);
  for (const char* tree : kToolTrees) RemoveTree(tree);
  RemoveTree(kCases);
}

void SetPlatform(DWORD type, const std::string& data, REGSAM view) {
  SetValue(HKEY_LOCAL_MACHINE, kPlatformKey, "Platform", type, data, view);
}

bool PlatformKeyExists(REGSAM view, DWORD* values) {
  unique_hkey opened;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPlatformKey, 0, KEY_READ | view, opened.put()) != ERROR_SUCCESS) return false;
  if (values != nullptr) {
    *values = 0;
    RegQueryInfoKeyA(opened.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, values, nullptr, nullptr,
                     nullptr, nullptr);
  }
  return true;
}

std::string PlatformIn(REGSAM view) {
  unique_hkey opened;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPlatformKey, 0, KEY_READ | view, opened.put()) != ERROR_SUCCESS) return "";
  char data[256] = {};
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  if (RegQueryValueExA(opened.get(), "Platform", nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return "";
  }
  return data;
}

void SetToolCommandLine(DWORD type, const std::string& data) {
  SetValue(HKEY_CURRENT_USER, kAutostartKey, "Firewall.exe", type, data);
}

void DeleteAutostartKey() { DeleteKeyTree(HKEY_CURRENT_USER, kAutostartKey); }

bool AutostartKeyExists() {
  unique_hkey opened;
  return RegOpenKeyExA(HKEY_CURRENT_USER, kAutostartKey, 0, KEY_READ, opened.put()) == ERROR_SUCCESS;
}

std::string CaseDirectory(const std::string& name) { return std::string(kCases) + "\\" + name; }

void WriteFile(const std::string& path, const std::string& bytes) {
  const HANDLE file =
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) StepFailed("CreateFileA " + path, GetLastError());
  DWORD written = 0;
  const BOOL wrote = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!wrote || written != bytes.size()) StepFailed("WriteFile " + path, wrote ? ERROR_WRITE_FAULT : error);
}

void SetAttributes(const std::string& path, DWORD attributes) {
  Check(SetFileAttributesA(path.c_str(), attributes), "SetFileAttributesA " + path);
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void MakeDirectories(const std::string& path) {
  auto make = [](const std::string& folder) {
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      StepFailed("CreateDirectoryA " + folder, GetLastError());
    }
  };
  for (std::size_t slash = path.find('\\', 3); slash != std::string::npos; slash = path.find('\\', slash + 1)) {
    make(path.substr(0, slash));
  }
  make(path);
}

void FillDriveLeaving(const std::string& drive, ULONGLONG freeBytes) {
  ULARGE_INTEGER available{};
  Check(GetDiskFreeSpaceExA(drive.c_str(), &available, nullptr, nullptr), "GetDiskFreeSpaceExA " + drive);
  if (available.QuadPart < freeBytes) StepFailed("FillDriveLeaving " + drive, ERROR_DISK_FULL);
  // A small drive: the filler is written from memory in one piece.
  WriteFile(drive + kFillerName, std::string(available.QuadPart - freeBytes, 'F'));
  Check(GetDiskFreeSpaceExA(drive.c_str(), &available, nullptr, nullptr), "GetDiskFreeSpaceExA " + drive);
  if (available.QuadPart != freeBytes) {
    StepFailed("FillDriveLeaving " + drive + " left " + std::to_string(available.QuadPart) + " bytes, not " +
                   std::to_string(freeBytes),
               ERROR_SUCCESS);
  }
}

void InstallTool(const std::string& standinPath, const std::string& directory) {
  CopyTo(standinPath, directory + "\\Firewall.exe");
}

std::map<std::string, std::vector<std::string>> ToolRecord() {
  std::map<std::string, std::vector<std::string>> record;
  std::istringstream lines(ReadFile(kRecord));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) record[line.substr(0, equals)].push_back(line.substr(equals + 1));
  }
  return record;
}

}  // namespace Workstation
