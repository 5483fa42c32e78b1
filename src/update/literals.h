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
inline constexpr const char* InstallFailed = "The firewall configuration could not be installed to ";
inline constexpr const char* StartFailed = "The firewall tool could not be started: ";
}  // namespace Literal
