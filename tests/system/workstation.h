// What a case sets up on the Wine workstation and removes again: the two
// registry values, the delivered and installed configurations, the staging
// file, the stand-in firewall tool and its record.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

// Every step that sets up or clears the workstation checks its result and
// throws std::runtime_error naming the step and Win32's error code: the case
// then fails instead of running on a workstation it did not describe.
namespace Workstation {

inline const char* const kRoot = "C:\\UpdaterSystem";
inline const char* const kRecord = "C:\\UpdaterSystem\\firewall-record.txt";
inline const char* const kStagingFile = "C:\\data.ini";
inline const char* const kPlatformKey = "SOFTWARE\\VORDA";
inline const char* const kAutostartKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// A small drive of its own (scripts/wine-prefix --drive-f, or the emulated
// PC's job), which a case may fill to the byte.
inline const char* const kSmallDrive = "F:\\";

// Copies the updater to a plain folder and to one with a blank in its name,
// and points the stand-in tool's record at kRecord for every process started
// from here on.
void Prepare(const std::string& updaterPath);
std::string PlainUpdater();          // C:\UpdaterSystem\bin\Updater.exe
std::string UpdaterInBlankFolder();  // C:\Updater System\Updater.exe
void Dismantle();

// Removes every trace a case or a run can leave, registry included (the
// platform key in both registry views).
void Clear();

// view: 0 for the calling program's own registry view, else KEY_WOW64_32KEY
// or KEY_WOW64_64KEY. A 32-bit program on 64-bit Windows writes HKLM\SOFTWARE
// in the 32-bit view (HKLM\SOFTWARE\WOW6432Node) unless it names the other.
void SetPlatform(DWORD type, const std::string& data, REGSAM view = 0);
// HKLM\SOFTWARE\VORDA in that view: whether it exists, and its value count.
bool PlatformKeyExists(REGSAM view, DWORD* values = nullptr);
// HKLM\SOFTWARE\VORDA\Platform in that view, as a string; empty when absent.
std::string PlatformIn(REGSAM view);
void SetToolCommandLine(DWORD type, const std::string& data);
void DeleteAutostartKey();
bool AutostartKeyExists();

// A per-case folder, the current directory of the run.
std::string CaseDirectory(const std::string& name);

void WriteFile(const std::string& path, const std::string& bytes);
void SetAttributes(const std::string& path, DWORD attributes);
bool FileExists(const std::string& path);
std::string ReadFile(const std::string& path);
void MakeDirectories(const std::string& path);  // every folder on the path
// Fills drive (a small drive's root, such as kSmallDrive) with one file, so
// that exactly freeBytes stay free, a whole number of the drive's allocation
// units.
void FillDriveLeaving(const std::string& drive, ULONGLONG freeBytes);
// Installs the stand-in tool as <directory>\Firewall.exe.
void InstallTool(const std::string& standinPath, const std::string& directory);

// Takes from this account the right to write path (a file or a folder), by a
// deny entry in its descriptor, as another account's file or a folder without
// the users' grant would; under Wine, the owner's write bits go. Clear() puts
// the descriptor back.
void DenyWrite(const std::string& path);
// Holds path open for reading, sharing reading and writing but not deleting,
// as a running firewall tool may hold its configuration; until Clear().
// share: what the holder lets others do instead (FILE_SHARE_READ: a program
// that reads the file and lets no one write it).
void HoldOpen(const std::string& path, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE);

// The stand-in's record: each key with its values in the order written.
std::map<std::string, std::vector<std::string>> ToolRecord();

}  // namespace Workstation
