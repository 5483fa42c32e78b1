// Every fixed name of the update run, used exactly as written: nothing of the
// run is configurable.
#pragma once

namespace Literal {
inline constexpr const char* PlatformKey = "SOFTWARE\\VORDA\\";  // under HKEY_LOCAL_MACHINE
inline constexpr const char* PlatformValue = "Platform";
inline constexpr const char* ZemoPlatform = "ZEMO";
inline constexpr const char* DeliveredConfiguration = ".\\data.vor";  // relative to the current directory
inline constexpr const char* StagingFile = "C:\\data.ini";
inline constexpr const char* AutostartKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\";  // under HKEY_CURRENT_USER
inline constexpr const char* FirewallValue = "Firewall.exe";
inline constexpr const char* DriveSuffix = ":\\";
inline constexpr const char* ToolDirectory = "APP\\FIREWALL\\";
inline constexpr const char* InstalledConfiguration = "instfire.ini";
// Beside the installed configuration, on its drive, while it is replaced; not
// ending in .ini, so that a tool reading its folder never takes them for one.
inline constexpr const char* InstallWorkFile = "instfire.new";
inline constexpr const char* InstallBackupFile = "instfire.bak";
inline constexpr const char* VersionSection = "VERSION";
inline constexpr const char* VersionKey = "VERSION";
inline constexpr const char* QuietWord = "SILENT";
inline constexpr const char* NotRegisteredNotice = "PC Configuration Error";
inline constexpr const char* FinishedNotice = "Update Firewall finished";
inline constexpr const char* NoticeCaption = "Information";
inline constexpr const char* StagingFailed = "The delivered configuration .\\data.vor could not be staged as ";
inline constexpr const char* InstallFailed = "The firewall configuration could not be installed to ";
inline constexpr const char* StartFailed = "The firewall tool could not be started: ";
inline constexpr const char* FolderInTheWay = "A folder is in the way: ";
inline constexpr const char* BackupKept =
    "The previous configuration could not be put back in place; its only copy is ";
// One guard for the runs of every user and session on the workstation.
inline constexpr const char* RunGuard = "Global\\ZemoFirewallUpdater";
// A run holds the guard for a few file copies; one that waits longer than
// this ends as if nothing had been delivered, and the next run installs.
inline constexpr unsigned RunGuardLimitMs = 120000;
}  // namespace Literal
