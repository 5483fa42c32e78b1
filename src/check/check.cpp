#include "check/check.h"

#include <cstring>

#include "check/outcome.h"
#include "check/reasons.h"
#include "classlib/SysUtils.h"
#include "platform/handles.h"
#include "platform/win32.h"
#include "update/install.h"
#include "update/literals.h"
#include "update/registry_lookups.h"
#include "update/run.h"
#include "update/version_stamps.h"

namespace {

using Say = std::function<void(const std::string&)>;

std::string Text(const AnsiString& text) { return text.str(); }
AnsiString Ansi(const std::string& text) { return AnsiString(text); }

// One line of the report: its label in a column of its own.
std::string Line(const std::string& label, const std::string& text) {
  std::string line = "  " + label;
  line.resize(20, ' ');
  return line + text;
}
// A line that goes on the one above it, under its text.
std::string More(const std::string& text) { return std::string(20, ' ') + text; }

// The key path as an admin writes it in reg or regedit.
std::string KeyName(const char* root, const char* key) {
  std::string name = std::string(root) + "\\" + key;
  if (name.back() == '\\') name.pop_back();
  return name;
}
const std::string kPlatformKeyName = KeyName("HKLM", Literal::PlatformKey);
const std::string kPlatformName = kPlatformKeyName + "\\" + Literal::PlatformValue;
const std::string kAutostartKeyName = KeyName("HKCU", Literal::AutostartKey);
const std::string kEntryName = kAutostartKeyName + "\\" + Literal::FirewallValue;
const std::string kStaging = Literal::StagingFile;
// The folder the staging file is created in: the root of its drive.
const std::string kStagingFolder = kStaging.substr(0, kStaging.rfind('\\') + 1);

// A 32-bit program on 64-bit Windows sees HKLM\SOFTWARE in the 32-bit view
// (WOW6432Node), as the shipped run does; 32-bit Windows has one view.
struct RegistryViews {
  const char* own;  // how the report names the view that this program, like the run, reads
  const char* name;
  REGSAM other;  // 0 where there is no other view
  const char* otherName;
  const char* regSwitch;  // reg's switch for the run's view
};
RegistryViews Views() {
#ifdef _WIN64
  return {" (64-bit view)", "64-bit", KEY_WOW64_32KEY, "32-bit", "/reg:64"};
#else
  BOOL underWow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &underWow64);
  if (underWow64) return {" (32-bit view)", "32-bit", KEY_WOW64_64KEY, "64-bit", "/reg:32"};
  return {"", "one view", 0, "", ""};
#endif
}

// The stored type of a value, for the report only; read-only.
std::string ValueType(HKEY root, const char* key, const char* name) {
  unique_hkey opened;
  DWORD type = REG_NONE;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, opened.put()) != ERROR_SUCCESS ||
      RegQueryValueExA(opened.get(), name, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) {
    return "";
  }
  switch (type) {
    case REG_SZ:
      return "REG_SZ";
    case REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    case REG_BINARY:
      return "REG_BINARY";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_MULTI_SZ:
      return "REG_MULTI_SZ";
    case REG_QWORD:
      return "REG_QWORD";
    default:
      return "type " + std::to_string(type);
  }
}

// What a run reads at a value, or the failure it raises there.
struct Read {
  StringValueSeen seen;
  bool raises = false;
  std::string failure;  // the failure display's text
};
Read ReadAsARun(HKEY root, const char* key, const char* name, REGSAM view = 0) {
  Read read;
  try {
    read.seen = InspectRegistryString(root, key, name, view);
  } catch (const Exception& e) {
    read.raises = true;
    read.failure = Text(e.Message);
  }
  return read;
}

// Why a run read nothing at a key it opens with full access and creates when
// missing: empty when it could read the value.
std::string WhyNothingRead(const StringValueSeen& seen, const std::string& keyName, const std::string& consequence) {
  if (!seen.keyExists && seen.mayCreate) return keyName + " is missing: a run creates it, empty";
  if (!seen.keyExists) {
    return keyName + " is missing and this account may not create it: a run of this account " + consequence;
  }
  if (!seen.fullAccess) {
    return "this account may not open " + keyName + " with full access: a run of this account " + consequence;
  }
  return "";
}
// Whether what WhyNothingRead found is this account's rights, not the value.
bool RightsRefused(const StringValueSeen& seen) { return seen.keyExists ? !seen.fullAccess : !seen.mayCreate; }

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }
bool Exists(DWORD attributes) { return attributes != INVALID_FILE_ATTRIBUTES; }
bool IsFolder(DWORD attributes) { return Exists(attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opened with the access that the run's call asks for and every sharing, and
// let go at once: the error when another program's open shuts that access
// out, or when this account may not have it; nothing is read or written.
DWORD OpenError(const std::string& path, DWORD access, DWORD share = kShareAll) {
  const unique_hfile file(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL, nullptr));
  return file ? ERROR_SUCCESS : GetLastError();
}

// Whether the descriptor of path grants this account rights, read and checked
// with AccessCheck: nothing is opened for those rights. Unknown where the
// descriptor cannot be read; the report then claims nothing.
enum class Right { Granted, Refused, Unknown };
Right RightOn(const std::string& path, DWORD rights) {
  constexpr SECURITY_INFORMATION kParts =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  GetFileSecurityA(path.c_str(), kParts, nullptr, 0, &size);
  if (size == 0) return Right::Unknown;
  std::string descriptor(size, '\0');
  if (!GetFileSecurityA(path.c_str(), kParts, descriptor.data(), size, &size)) return Right::Unknown;
  unique_handle processToken, token;
  // AccessCheck takes an impersonation token: this process's own, duplicated.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, processToken.put()) ||
      !DuplicateToken(processToken.get(), SecurityIdentification, token.put())) {
    return Right::Unknown;
  }
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges{};
  DWORD privilegesSize = sizeof privileges, granted = 0;
  BOOL allowed = FALSE;
  if (!AccessCheck(descriptor.data(), token.get(), rights, &mapping, &privileges, &privilegesSize, &granted,
                   &allowed)) {
    return Right::Unknown;
  }
  return allowed ? Right::Granted : Right::Refused;
}

// A program image mapped as data, to read its resources; freed on every way
// out through the project's owner.
struct LibraryModule {
  using pointer = HMODULE;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer module) { FreeLibrary(module); }
};
using unique_hmodule = unique_any<LibraryModule>;

// The reasons the report can give, by the code that the machine-readable
// line carries; the admins' guide lists them.
namespace Code {
const char* const UpToDate = "up-to-date";
const char* const WouldInstall = "would-install";
const char* const NotZemo = "not-zemo";
const char* const NotRegistered = "not-registered";
const char* const NotDelivered = "not-delivered";
const char* const PlatformOtherView = "platform-other-view";
const char* const PlatformKeyDenied = "platform-key-denied";
const char* const AutostartKeyDenied = "autostart-key-denied";
const char* const PlatformNotString = "platform-not-string";
const char* const EntryNotString = "entry-not-string";
const char* const DeliveryUnreadable = "delivery-unreadable";
const char* const StagingDenied = "staging-denied";
const char* const StagingNotReplaceable = "staging-not-replaceable";
const char* const ToolFolderMissing = "tool-folder-missing";
const char* const ToolFolderDenied = "tool-folder-denied";
const char* const InstalledReadOnly = "installed-read-only";
const char* const InstalledInUse = "installed-in-use";
const char* const FolderInTheWay = "folder-in-the-way";
const char* const ToolProgramMissing = "tool-program-missing";
const char* const DeliveredStampNotANumber = "delivered-stamp-not-a-number";
const char* const InstalledStampNotANumber = "installed-stamp-not-a-number";
const char* const StagingFilePresent = "staging-file-present";
const char* const LoneBackup = "lone-backup";
const char* const BackupBeside = "backup-beside";
const char* const WorkFileLeft = "work-file-left";
const char* const RunUnderWay = "run-under-way";
}  // namespace Code

const char* const kFailureDisplay = "a run would show the failure display (with SILENT too)";
const char* const kNotInstalled =
    "a run would report the configuration as not installed (the failure display, with SILENT too)";

// Why the run's staging copy (.\data.vor over C:\data.ini) would not be
// made, and what the run then does; no code when it would be made.
struct Staging {
  const char* code = nullptr;
  std::string why;
};
Staging WhyNotStaged(const std::string& deliveredFile, CheckResult& result, const Say& say) {
  const DWORD delivered = Attributes(deliveredFile);
  if (!Exists(delivered)) {
    // A run's copy finds nothing to copy and removes what sits at the staging path.
    if (Exists(Attributes(kStaging))) {
      result.left.push_back(kStaging);
      say(Line("staging file", kStaging + " is there (a killed run's, or another program's): a run removes it"));
    }
    return {Code::NotDelivered, deliveredFile + " is missing"};
  }
  if (IsFolder(delivered)) return {Code::DeliveryUnreadable, deliveredFile + " is a folder"};
  // The copy reads with the sharing it asks for: a file that another program
  // is writing is refused to it.
  if (OpenError(deliveredFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE) != ERROR_SUCCESS) {
    return {Code::DeliveryUnreadable, deliveredFile + " cannot be read"};
  }

  const DWORD staging = Attributes(kStaging);
  if (!Exists(staging)) {
    if (RightOn(kStagingFolder, FILE_ADD_FILE) == Right::Refused) {
      return {Code::StagingDenied,
              "this account may not create " + kStaging + " (no right to create files in " + kStagingFolder + ")"};
    }
    return {};
  }
  result.left.push_back(kStaging);
  if (IsFolder(staging)) {
    return {Code::StagingNotReplaceable,
            kStaging + " is a folder, which the copy cannot replace and a run cannot remove"};
  }
  // A run clears the marks and deletes what it could not replace, where this
  // account may delete it: the run after that stages again.
  const bool runRemoves =
      RightOn(kStaging, DELETE) == Right::Granted || RightOn(kStagingFolder, FILE_DELETE_CHILD) == Right::Granted;
  const std::string then =
      runRemoves ? "; a run removes it, and the run after that stages again" : "; a run cannot remove it either";
  // The run clears the marks before its copy: the read-only mark is no
  // refused right, though a file system may show it as one (Wine's, as the
  // owner's missing write bit).
  if ((staging & FILE_ATTRIBUTE_READONLY) == 0 && RightOn(kStaging, FILE_GENERIC_WRITE) == Right::Refused) {
    return {Code::StagingNotReplaceable,
            "this account may not replace " + kStaging + " (another account's file)" + then};
  }
  if (OpenError(kStaging, GENERIC_WRITE) == ERROR_SHARING_VIOLATION) {
    return {Code::StagingNotReplaceable, kStaging + " is held open by another program" + then};
  }
  result.reasons.push_back(Code::StagingFilePresent);
  // The staging file is the run's: it clears the marks that Windows' CopyFile refuses to replace.
  const bool marked = (staging & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)) != 0;
  say(Line("staging file", kStaging + " is there (a killed run's, or another program's" +
                               (marked ? ", read-only or hidden): a run clears its marks, " : "): a run ") +
                               "replaces and removes it"));
  return {};
}

// The program that CreateProcessA starts for a command line with no program
// named apart, where the command line names it by its full path: the quoted
// name, or the shortest run of words up to a blank that names a file, ".exe"
// added where the name has no extension. Empty when none of them is there;
// the whole first word when the name is not a full path, which the check
// does not look for.
struct ToolProgram {
  std::string path;
  bool looked = false;
};
bool IsFullPath(const std::string& name) { return name.size() >= 3 && name[1] == ':' && name[2] == '\\'; }
std::string WithExe(const std::string& name) {
  const std::size_t slash = name.rfind('\\');
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? name : name + ".exe";
}
bool IsFile(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return Exists(attributes) && !IsFolder(attributes);
}
ToolProgram ProgramOf(const std::string& commandLine) {
  if (!commandLine.empty() && commandLine[0] == '"') {
    const std::string name = commandLine.substr(1, commandLine.find('"', 1) - 1);
    if (!IsFullPath(name)) return {name, false};
    return {IsFile(WithExe(name)) ? WithExe(name) : "", true};
  }
  if (!IsFullPath(commandLine)) return {commandLine.substr(0, commandLine.find(' ')), false};
  for (std::size_t end = commandLine.find(' ');; end = commandLine.find(' ', end + 1)) {
    const std::string name = WithExe(commandLine.substr(0, end));
    if (IsFile(name)) return {name, true};
    if (end == std::string::npos) return {"", true};
  }
}

// The category is the one the reason code gives in the line's table: a code
// the table lacks names no reason, and the check claims no success for it.
CheckResult Verdicted(Verdict verdict, const char* code, const std::string& text, const Say& say, CheckResult& result) {
  say("Verdict: " + text);
  result.verdict = verdict;
  const ReasonCode* row = FindReasonCode(code);
  result.category = row != nullptr ? row->verdict : "would-fail";
  result.reasons.insert(result.reasons.begin(), code);
  return result;
}

std::string StampText(const StampSeen& seen) {
  return std::to_string(seen.stamp) +
         (seen.text.IsEmpty() || seen.whole ? "" : " (the text \"" + Text(seen.text) + "\" is not a whole number)");
}

}  // namespace

std::string ProgramVersion(const std::string& path) {
  const unique_hmodule image(
      LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!image) return "";
  const HRSRC found = FindResourceA(image.get(), MAKEINTRESOURCEA(VS_VERSION_INFO), MAKEINTRESOURCEA(16));
  const HGLOBAL loaded = found != nullptr ? LoadResource(image.get(), found) : nullptr;
  const auto* bytes = static_cast<const unsigned char*>(loaded != nullptr ? LockResource(loaded) : nullptr);
  // VS_VERSIONINFO: three WORDs, the key L"VS_VERSION_INFO" with its NUL,
  // padding to 32 bits, then the fixed part.
  constexpr DWORD kFixedAt = 40;
  if (bytes == nullptr || SizeofResource(image.get(), found) < kFixedAt + sizeof(VS_FIXEDFILEINFO)) return "";
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, bytes + kFixedAt, sizeof fixed);
  if (fixed.dwSignature != 0xFEEF04BD) return "";
  return std::to_string(HIWORD(fixed.dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed.dwFileVersionMS)) + "." +
         std::to_string(HIWORD(fixed.dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed.dwFileVersionLS));
}

// The run's steps in the run's order: the platform, the guard, the staging
// copy, the autostart entry, what a killed install left, the stamps, then the
// install and the restart.
CheckResult CheckWorkstation(const CheckPlace& place, const Say& say) {
  say("Updater check of this workstation (read-only: nothing is changed here)");
  const RegistryViews views = Views();
  CheckResult result;
  result.view = views.name;
  const std::string program = Text(place.deliveryFolder) + "\\Updater.exe";
  if (IsFile(program)) result.updaterVersion = ProgramVersion(program);

  const Read platform = ReadAsARun(HKEY_LOCAL_MACHINE, Literal::PlatformKey, Literal::PlatformValue);
  const std::string platformName = kPlatformName + views.own;
  if (platform.raises) {
    say(Line("platform", platformName + " is of type " +
                             ValueType(HKEY_LOCAL_MACHINE, Literal::PlatformKey, Literal::PlatformValue) + ": \"" +
                             platform.failure + "\""));
    return Verdicted(Verdict::WouldNot, Code::PlatformNotString,
                     std::string(kFailureDisplay) + ": the platform value is not a string.", say, result);
  }
  const std::string whyNoPlatform =
      WhyNothingRead(platform.seen, kPlatformKeyName, "sees no ZEMO platform and ends silently");
  if (!whyNoPlatform.empty()) say(Line("platform", whyNoPlatform));
  if (platform.seen.text != Literal::ZemoPlatform) {
    if (whyNoPlatform.empty()) {
      say(Line("platform",
               platformName + " is not ZEMO" +
                   (platform.seen.text.IsEmpty() ? " (missing)" : " but \"" + Text(platform.seen.text) + "\"")));
    }
    if (!whyNoPlatform.empty() && RightsRefused(platform.seen)) {
      return Verdicted(Verdict::WouldNot, Code::PlatformKeyDenied,
                       "this account's run sees no ZEMO platform: it installs nothing and ends silently.", say, result);
    }
    if (views.other != 0 &&
        ReadAsARun(HKEY_LOCAL_MACHINE, Literal::PlatformKey, Literal::PlatformValue, views.other).seen.text ==
            Literal::ZemoPlatform) {
      say(More(std::string("it is ZEMO in the ") + views.otherName +
               " view, where this updater does not look; write it with"));
      say(More("reg add \"" + kPlatformKeyName + "\" /v Platform /t REG_SZ /d ZEMO " + views.regSwitch + " /f"));
      return Verdicted(Verdict::WouldNot, Code::PlatformOtherView,
                       "not a ZEMO platform in this updater's view: a run installs nothing and ends silently.", say,
                       result);
    }
    return Verdicted(Verdict::WouldNot, Code::NotZemo, "not a ZEMO platform: a run installs nothing and ends silently.",
                     say, result);
  }
  say(Line("platform", platformName + " = ZEMO"));

  // Opened only to see whether it exists, which it does while a run holds it.
  if (const unique_handle guard(OpenMutexA(SYNCHRONIZE, FALSE, Literal::RunGuard)); guard) {
    result.reasons.push_back(Code::RunUnderWay);
    say(Line("another run", std::string("under way (") + Literal::RunGuard +
                                " exists): a run now waits its turn, at most " +
                                std::to_string(Literal::RunGuardLimitMs / 1000) + " s, then goes on"));
  }

  const std::string deliveredFile = Text(place.deliveryFolder) + "\\data.vor";
  const Staging staging = WhyNotStaged(deliveredFile, result, say);

  std::string toolFolder;
  std::string toolCommandLine;
  if (place.toolFolder.empty()) {
    const Read entry = ReadAsARun(HKEY_CURRENT_USER, Literal::AutostartKey, Literal::FirewallValue);
    const std::string entryType = ValueType(HKEY_CURRENT_USER, Literal::AutostartKey, Literal::FirewallValue);
    if (entry.raises) {
      say(Line("autostart entry", kEntryName + " is of type " + entryType + ": \"" + entry.failure + "\""));
      return Verdicted(Verdict::WouldNot, Code::EntryNotString,
                       std::string(kFailureDisplay) + ": the autostart entry is not a string.", say, result);
    }
    if (entry.seen.text.IsEmpty()) {
      const std::string why = WhyNothingRead(entry.seen, kAutostartKeyName, "finds no firewall tool");
      say(Line("autostart entry",
               why.empty() ? "none for this account (" + kAutostartKeyName + ", value " + Literal::FirewallValue + ")"
                           : why));
      const bool refused = !why.empty() && RightsRefused(entry.seen);
      return Verdicted(Verdict::WouldNot, refused ? Code::AutostartKeyDenied : Code::NotRegistered,
                       "the firewall tool is not registered for this account: a run installs nothing and shows \"" +
                           std::string(Literal::NotRegisteredNotice) + "\" (not with SILENT).",
                       say, result);
    }
    toolCommandLine = Text(entry.seen.text);
    say(Line("autostart entry", "HKCU\\...\\Run\\" + std::string(Literal::FirewallValue) + " = " + toolCommandLine +
                                    (entryType == "REG_EXPAND_SZ" ? " (REG_EXPAND_SZ, used as written)" : "")));
    toolFolder = Text(ToolDirectoryFor(entry.seen.text));
    say(Line("tool folder", toolFolder + " (the drive letter from the entry)"));
  } else {
    toolFolder = place.toolFolder;
    if (toolFolder.back() != '\\') toolFolder += '\\';
    say(Line("tool folder", toolFolder + " (named on the command line: this account's autostart entry is not read)"));
  }

  // What a killed install left is settled before the delivery counts, delivery or not.
  const std::string target = toolFolder + Literal::InstalledConfiguration;
  const std::string workFile = toolFolder + Literal::InstallWorkFile;
  const std::string backupFile = toolFolder + Literal::InstallBackupFile;
  const Leftovers left = InspectInterruptedInstall(Ansi(target), Ansi(workFile), Ansi(backupFile));
  if (!left.folderInTheWay.IsEmpty()) {
    say(Line("in the way", Text(left.folderInTheWay) + " is a folder, which a run leaves alone"));
    return Verdicted(Verdict::WouldNot, Code::FolderInTheWay, std::string(kNotInstalled) + ".", say, result);
  }
  std::string installedFile = target;
  bool frozen = left.targetReadOnly;
  if (left.LoneBackup()) {
    // The rename keeps the backup's marks: a read-only one is frozen once back.
    installedFile = backupFile;
    frozen = left.backupReadOnly;
    result.reasons.push_back(Code::LoneBackup);
    result.left.push_back(backupFile);
    say(Line("left over", backupFile + " without " + Literal::InstalledConfiguration + ": a run first puts " +
                              Literal::InstallBackupFile + " back as " + Literal::InstalledConfiguration +
                              (frozen ? " (read-only: it stays frozen)" : "")));
  } else if (left.BackupBesideTarget()) {
    result.reasons.push_back(Code::BackupBeside);
    result.left.push_back(backupFile);
    say(Line("left over", backupFile + " beside " + Literal::InstalledConfiguration + ": a run removes it"));
  }
  if (left.workFileLeft) {
    result.reasons.push_back(Code::WorkFileLeft);
    result.left.push_back(workFile);
    say(Line("left over", workFile + ": a run removes it"));
  }

  if (staging.code == Code::NotDelivered) {
    say(Line("delivery", "nothing delivered: " + staging.why));
    return Verdicted(Verdict::WouldNot, Code::NotDelivered,
                     "nothing delivered: a run installs nothing and ends silently.", say, result);
  }
  if (staging.code != nullptr) {
    say(Line("delivery", "not staged: " + staging.why));
    return Verdicted(
        Verdict::WouldNot, staging.code,
        std::string(kFailureDisplay) + ": the delivery cannot be staged as " + kStaging + "; nothing is installed.",
        say, result);
  }
  const StampSeen delivered = InspectVersionStamp(Ansi(deliveredFile));
  result.delivered = delivered.stamp;
  say(Line("delivered", deliveredFile + ", version stamp " + StampText(delivered)));
  if (!result.updaterVersion.empty() || IsFile(program)) {
    say(Line("program", program + ", version " + (result.updaterVersion.empty() ? "unknown" : result.updaterVersion)));
  }

  const StampSeen installed = InspectVersionStamp(Ansi(installedFile));
  result.installed = installed.stamp;
  if (left.targetExists || left.LoneBackup()) {
    say(Line("installed", installedFile + ", version stamp " + StampText(installed)));
    if (!installed.text.IsEmpty() && !installed.whole) result.reasons.push_back(Code::InstalledStampNotANumber);
  } else {
    say(Line("installed", "none (" + target + " is missing): version stamp 0"));
  }

  const std::string deliveredText = std::to_string(delivered.stamp), installedText = std::to_string(installed.stamp);
  if (!delivered.whole) {
    // A stamp that reads as 0 installs nothing, at every run: a fault of the
    // delivery, never "up to date".
    return Verdicted(Verdict::WouldNot, Code::DeliveredStampNotANumber,
                     "the delivered version stamp is " +
                         (delivered.text.IsEmpty() ? std::string("missing")
                                                   : "not a whole number (\"" + Text(delivered.text) + "\")") +
                         ", so a run reads it as 0 and installs nothing.",
                     say, result);
  }
  if (delivered.stamp <= installed.stamp) {
    return Verdicted(Verdict::UpToDate, Code::UpToDate,
                     "up to date: delivered " + deliveredText + " is not greater than installed " + installedText +
                         "; a run installs nothing.",
                     say, result);
  }
  const std::string notInstalled = std::string(kNotInstalled) + ": ";
  if (!IsFolder(Attributes(toolFolder))) {
    return Verdicted(Verdict::WouldNot, Code::ToolFolderMissing,
                     notInstalled + "the folder " + toolFolder + " is missing.", say, result);
  }
  if (frozen) {
    return Verdicted(Verdict::WouldNot, Code::InstalledReadOnly, notInstalled + target + " is read-only (frozen).", say,
                     result);
  }
  // The install writes its work file in the tool folder, then renames it over
  // the configuration (which needs the right to delete it, from its own
  // descriptor or its folder's).
  const bool mayCreate = RightOn(toolFolder, FILE_ADD_FILE) != Right::Refused;
  const bool mayReplace = !left.targetExists || RightOn(target, DELETE) != Right::Refused ||
                          RightOn(toolFolder, FILE_DELETE_CHILD) == Right::Granted;
  if (!mayCreate || !mayReplace) {
    return Verdicted(Verdict::WouldNot, Code::ToolFolderDenied,
                     notInstalled + "this account may not " +
                         (!mayCreate ? "create files in " + toolFolder : "replace " + target) + ".",
                     say, result);
  }
  if (left.targetExists && OpenError(target, GENERIC_READ | DELETE | SYNCHRONIZE) == ERROR_SHARING_VIOLATION) {
    return Verdicted(Verdict::WouldNot, Code::InstalledInUse,
                     notInstalled + target + " is held open by another program, which lets no one replace it.", say,
                     result);
  }
  const std::string install = "a run would install version " + deliveredText + " over " + installedText;
  if (!toolCommandLine.empty()) {
    const ToolProgram tool = ProgramOf(toolCommandLine);
    if (tool.looked && tool.path.empty()) {
      return Verdicted(Verdict::WouldInstall, Code::ToolProgramMissing,
                       install + ", then show the failure display (with SILENT too): the program that the "
                                 "autostart entry names is not there, so the firewall tool is not restarted.",
                       say, result);
    }
  }
  return Verdicted(Verdict::WouldInstall, Code::WouldInstall,
                   install + ", then restart the firewall tool and wait for it to end.", say, result);
}
