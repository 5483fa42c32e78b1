#include "workstation.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/handles.h"

namespace Workstation {
namespace {

const char* const kPlainFolder = "C:\\UpdaterSystem\\bin";
const char* const kBlankFolder = "C:\\Updater System";
const char* const kCases = "C:\\UpdaterSystem\\cases";
const char* const kToolTrees[] = {"C:\\APP", "E:\\APP"};

// Read-only files are not deleted, even by root under Wine: clear the marks first.
void RemoveFile(const std::string& path) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
}

struct FindHandle {
  HANDLE handle;
  ~FindHandle() {
    if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
  }
};

void RemoveTree(const std::string& path) {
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
  RemoveDirectoryA(path.c_str());
}

void SetValue(HKEY root, const char* key, const char* name, DWORD type, const std::string& data) {
  unique_hkey opened;
  RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, opened.put(), nullptr);
  RegSetValueExA(opened.get(), name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                 static_cast<DWORD>(data.size()));
}

}  // namespace

void Prepare(const std::string& updaterPath) {
  MakeDirectories(kPlainFolder);
  MakeDirectories(kBlankFolder);
  CopyFileA(updaterPath.c_str(), PlainUpdater().c_str(), FALSE);
  CopyFileA(updaterPath.c_str(), UpdaterInBlankFolder().c_str(), FALSE);
  SetEnvironmentVariableA("FIREWALL_RECORD", kRecord);
}

std::string PlainUpdater() { return std::string(kPlainFolder) + "\\Updater.exe"; }
std::string UpdaterInBlankFolder() { return std::string(kBlankFolder) + "\\Updater.exe"; }

void Dismantle() {
  Clear();
  RemoveTree(kRoot);
  RemoveTree(kBlankFolder);
}

void Clear() {
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kPlatformKey);
  // The autostart key belongs to the machine: only our value goes, and the
  // key stays even when a case removed it.
  unique_hkey autostart;
  RegCreateKeyExA(HKEY_CURRENT_USER, kAutostartKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, autostart.put(), nullptr);
  RegDeleteValueA(autostart.get(), "Firewall.exe");
  RemoveFile(kStagingFile);
  RemoveFile(kRecord);
  for (const char* tree : kToolTrees) RemoveTree(tree);
  RemoveTree(kCases);
}

void SetPlatform(DWORD type, const std::string& data) {
  SetValue(HKEY_LOCAL_MACHINE, kPlatformKey, "Platform", type, data);
}

void SetToolCommandLine(DWORD type, const std::string& data) {
  SetValue(HKEY_CURRENT_USER, kAutostartKey, "Firewall.exe", type, data);
}

void DeleteAutostartKey() { RegDeleteTreeA(HKEY_CURRENT_USER, kAutostartKey); }

bool AutostartKeyExists() {
  unique_hkey opened;
  return RegOpenKeyExA(HKEY_CURRENT_USER, kAutostartKey, 0, KEY_READ, opened.put()) == ERROR_SUCCESS;
}

std::string CaseDirectory(const std::string& name) { return std::string(kCases) + "\\" + name; }

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void MakeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('\\', 3); slash != std::string::npos; slash = path.find('\\', slash + 1)) {
    CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
  }
  CreateDirectoryA(path.c_str(), nullptr);
}

void InstallTool(const std::string& standinPath, const std::string& directory) {
  CopyFileA(standinPath.c_str(), (directory + "\\Firewall.exe").c_str(), FALSE);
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
