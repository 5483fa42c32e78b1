#include "check/check.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "check/reasons.h"
#include "classlib/SysUtils.h"
#include "fleet/outcome.h"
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
  // Passing no data buffer and no size makes the query return the type alone. A key or value that
  // cannot be opened or found gives an empty text.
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
// Uses the run's own reading function and turns the class library's Exception into data, so a
// failure becomes a line of the report instead of ending the check. After a failure, seen keeps
// its default content, so a caller for whom the failure matters must test raises first.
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
// INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would make a missing path
// look like a folder: 0xFFFFFFFF & 0x10 is not zero. Exists must be tested first.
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
    return {"not-delivered", deliveredFile + " is missing"};
  }
  if (IsFolder(delivered)) return {"delivery-unreadable", deliveredFile + " is a folder"};
  // The copy reads with the sharing it asks for: a file that another program
  // is writing is refused to it.
  if (OpenError(deliveredFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE) != ERROR_SUCCESS) {
    return {"delivery-unreadable", deliveredFile + " cannot be read"};
  }

  const DWORD staging = Attributes(kStaging);
  if (!Exists(staging)) {
    if (RightOn(kStagingFolder, FILE_ADD_FILE) == Right::Refused) {
      return {"staging-denied",
              "this account may not create " + kStaging + " (no right to create files in " + kStagingFolder + ")"};
    }
    return {};
  }
  result.left.push_back(kStaging);
  if (IsFolder(staging)) {
    return {"staging-not-replaceable",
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
    return {"staging-not-replaceable", "this account may not replace " + kStaging + " (another account's file)" + then};
  }
  if (OpenError(kStaging, GENERIC_WRITE) == ERROR_SHARING_VIOLATION) {
    return {"staging-not-replaceable", kStaging + " is held open by another program" + then};
  }
  result.reasons.push_back("staging-file-present");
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

namespace {

// --- The report's wording -------------------------------------------------
// The verdict sentences, apart from the steps that decide them.
const char* const kTitle = "Updater check of this workstation (read-only: nothing is changed here)";
std::string NotInstalled(const std::string& why) { return std::string(kNotInstalled) + ": " + why; }
std::string FailureDisplay(const std::string& why) { return std::string(kFailureDisplay) + ": " + why; }
std::string EndsSilently(const std::string& what) { return what + ": a run installs nothing and ends silently."; }
std::string NotRegistered() {
  return "the firewall tool is not registered for this account: a run installs nothing and shows \"" +
         std::string(Literal::NotRegisteredNotice) + "\" (not with SILENT).";
}
std::string Install(const std::string& delivered, const std::string& installed) {
  return "a run would install version " + delivered + " over " + installed;
}

// --- The check's state, step to step ---------------------------------------

// How the check ends: the verdict's reason code and its sentence.
struct Ending {
  const char* code;
  std::string sentence;
};
using Step = std::optional<Ending>;

struct Check {
  const CheckPlace& place;
  const Say& say;
  RegistryViews views = Views();
  CheckResult result;
  std::string program, deliveredFile;
  std::string toolFolder, toolCommandLine;  // the command line: empty with /tool
  Leftovers left;
  std::string target, installedFile;  // the configuration, and the file whose stamp is the installed one
  bool frozen = false;
  StampSeen delivered, installed;
};

CheckResult Verdicted(const Ending& ending, Check& check) {
  check.say("Verdict: " + ending.sentence);
  check.result.reason = FindReasonCode(ending.code);
  check.result.reasons.insert(check.result.reasons.begin(), ending.code);
  return check.result;
}

// --- The steps, in the run's order ------------------------------------------

// The platform value in the run's view, as the run reads it.
Step Platform(Check& check) {
  const RegistryViews& views = check.views;
  const Read platform = ReadAsARun(HKEY_LOCAL_MACHINE, Literal::PlatformKey, Literal::PlatformValue);
  const std::string platformName = kPlatformName + views.own;
  if (platform.raises) {
    check.say(Line("platform", platformName + " is of type " +
                                   ValueType(HKEY_LOCAL_MACHINE, Literal::PlatformKey, Literal::PlatformValue) +
                                   ": \"" + platform.failure + "\""));
    return Ending{"platform-not-string", FailureDisplay("the platform value is not a string.")};
  }
  const std::string whyNoPlatform =
      WhyNothingRead(platform.seen, kPlatformKeyName, "sees no ZEMO platform and ends silently");
  if (!whyNoPlatform.empty()) check.say(Line("platform", whyNoPlatform));
  if (platform.seen.text == Literal::ZemoPlatform) {
    check.say(Line("platform", platformName + " = ZEMO"));
    return std::nullopt;
  }
  if (whyNoPlatform.empty()) {
    check.say(Line("platform",
                   platformName + " is not ZEMO" +
                       (platform.seen.text.IsEmpty() ? " (missing)" : " but \"" + Text(platform.seen.text) + "\"")));
  }
  if (!whyNoPlatform.empty() && RightsRefused(platform.seen)) {
    return Ending{"platform-key-denied",
                  "this account's run sees no ZEMO platform: it installs nothing and ends silently."};
  }
  if (views.other != 0 &&
      ReadAsARun(HKEY_LOCAL_MACHINE, Literal::PlatformKey, Literal::PlatformValue, views.other).seen.text ==
          Literal::ZemoPlatform) {
    check.say(More(std::string("it is ZEMO in the ") + views.otherName +
                   " view, where this updater does not look; write it with"));
    check.say(More("reg add \"" + kPlatformKeyName + "\" /v Platform /t REG_SZ /d ZEMO " + views.regSwitch + " /f"));
    return Ending{"platform-other-view", EndsSilently("not a ZEMO platform in this updater's view")};
  }
  return Ending{"not-zemo", EndsSilently("not a ZEMO platform")};
}

// Another run's guard: opened only to see whether it exists, which it does
// while a run holds it.
void Guard(Check& check) {
  if (const unique_handle guard(OpenMutexA(SYNCHRONIZE, FALSE, Literal::RunGuard)); guard) {
    check.result.reasons.push_back("run-under-way");
    check.say(Line("another run", std::string("under way (") + Literal::RunGuard +
                                      " exists): a run now waits its turn, at most " +
                                      std::to_string(Literal::RunGuardLimitMs / 1000) + " s, then goes on"));
  }
}

// The autostart entry and the tool folder it gives, or the folder named
// with /tool.
Step ToolFolder(Check& check) {
  if (!check.place.toolFolder.empty()) {
    check.toolFolder = check.place.toolFolder;
    if (check.toolFolder.back() != '\\') check.toolFolder += '\\';
    check.say(Line("tool folder",
                   check.toolFolder + " (named on the command line: this account's autostart entry is not read)"));
    return std::nullopt;
  }
  const Read entry = ReadAsARun(HKEY_CURRENT_USER, Literal::AutostartKey, Literal::FirewallValue);
  const std::string entryType = ValueType(HKEY_CURRENT_USER, Literal::AutostartKey, Literal::FirewallValue);
  if (entry.raises) {
    check.say(Line("autostart entry", kEntryName + " is of type " + entryType + ": \"" + entry.failure + "\""));
    return Ending{"entry-not-string", FailureDisplay("the autostart entry is not a string.")};
  }
  if (entry.seen.text.IsEmpty()) {
    const std::string why = WhyNothingRead(entry.seen, kAutostartKeyName, "finds no firewall tool");
    check.say(Line(
        "autostart entry",
        why.empty() ? "none for this account (" + kAutostartKeyName + ", value " + Literal::FirewallValue + ")" : why));
    const bool refused = !why.empty() && RightsRefused(entry.seen);
    return Ending{refused ? "autostart-key-denied" : "not-registered", NotRegistered()};
  }
  check.toolCommandLine = Text(entry.seen.text);
  check.say(Line("autostart entry", "HKCU\\...\\Run\\" + std::string(Literal::FirewallValue) + " = " +
                                        check.toolCommandLine +
                                        (entryType == "REG_EXPAND_SZ" ? " (REG_EXPAND_SZ, used as written)" : "")));
  check.toolFolder = Text(ToolDirectoryFor(entry.seen.text));
  check.say(Line("tool folder", check.toolFolder + " (the drive letter from the entry)"));
  return std::nullopt;
}

// What a killed install left, settled before the delivery counts, delivery
// or not.
Step Leftover(Check& check) {
  const std::string& folder = check.toolFolder;
  check.target = folder + Literal::InstalledConfiguration;
  const std::string workFile = folder + Literal::InstallWorkFile;
  const std::string backupFile = folder + Literal::InstallBackupFile;
  check.left = InspectInterruptedInstall(Ansi(check.target), Ansi(workFile), Ansi(backupFile));
  const Leftovers& left = check.left;
  if (!left.folderInTheWay.IsEmpty()) {
    check.say(Line("in the way", Text(left.folderInTheWay) + " is a folder, which a run leaves alone"));
    return Ending{"folder-in-the-way", std::string(kNotInstalled) + "."};
  }
  check.installedFile = check.target;
  check.frozen = left.targetReadOnly;
  if (left.LoneBackup()) {
    // The rename keeps the backup's marks: a read-only one is frozen once back.
    check.installedFile = backupFile;
    check.frozen = left.backupReadOnly;
    check.result.reasons.push_back("lone-backup");
    check.result.left.push_back(backupFile);
    check.say(Line("left over", backupFile + " without " + Literal::InstalledConfiguration + ": a run first puts " +
                                    Literal::InstallBackupFile + " back as " + Literal::InstalledConfiguration +
                                    (check.frozen ? " (read-only: it stays frozen)" : "")));
  } else if (left.BackupBesideTarget()) {
    check.result.reasons.push_back("backup-beside");
    check.result.left.push_back(backupFile);
    check.say(Line("left over", backupFile + " beside " + Literal::InstalledConfiguration + ": a run removes it"));
  }
  if (left.workFileLeft) {
    check.result.reasons.push_back("work-file-left");
    check.result.left.push_back(workFile);
    check.say(Line("left over", workFile + ": a run removes it"));
  }
  return std::nullopt;
}

// What the staging copy made of the delivery: nothing delivered, or not staged.
Step Staged(const Staging& staging, Check& check) {
  if (staging.code == nullptr) return std::nullopt;
  if (std::string_view(staging.code) == "not-delivered") {
    check.say(Line("delivery", "nothing delivered: " + staging.why));
    return Ending{"not-delivered", EndsSilently("nothing delivered")};
  }
  check.say(Line("delivery", "not staged: " + staging.why));
  return Ending{staging.code,
                FailureDisplay("the delivery cannot be staged as " + kStaging + "; nothing is installed.")};
}

// The stamps, as the run reads them, and whether the delivery is newer.
Step Stamps(Check& check) {
  check.delivered = InspectVersionStamp(Ansi(check.deliveredFile));
  check.result.delivered = check.delivered.stamp;
  check.say(Line("delivered", check.deliveredFile + ", version stamp " + StampText(check.delivered)));
  if (!check.result.updaterVersion.empty() || IsFile(check.program)) {
    check.say(Line("program", check.program + ", version " +
                                  (check.result.updaterVersion.empty() ? "unknown" : check.result.updaterVersion)));
  }
  check.installed = InspectVersionStamp(Ansi(check.installedFile));
  check.result.installed = check.installed.stamp;
  if (check.left.targetExists || check.left.LoneBackup()) {
    check.say(Line("installed", check.installedFile + ", version stamp " + StampText(check.installed)));
    if (!check.installed.text.IsEmpty() && !check.installed.whole) {
      check.result.reasons.push_back("installed-stamp-not-a-number");
    }
  } else {
    check.say(Line("installed", "none (" + check.target + " is missing): version stamp 0"));
  }
  const StampSeen& delivered = check.delivered;
  if (!delivered.whole) {
    // A stamp that reads as 0 installs nothing, at every run: a fault of the
    // delivery, never "up to date".
    return Ending{"delivered-stamp-not-a-number",
                  "the delivered version stamp is " +
                      (delivered.text.IsEmpty() ? std::string("missing")
                                                : "not a whole number (\"" + Text(delivered.text) + "\")") +
                      ", so a run reads it as 0 and installs nothing."};
  }
  if (delivered.stamp <= check.installed.stamp) {
    return Ending{"up-to-date", "up to date: delivered " + std::to_string(delivered.stamp) +
                                    " is not greater than installed " + std::to_string(check.installed.stamp) +
                                    "; a run installs nothing."};
  }
  return std::nullopt;
}

// The install: the work file written in the tool folder, then renamed over
// the configuration (which needs the right to delete it, from its own
// descriptor or its folder's).
Step Installs(Check& check) {
  const std::string& folder = check.toolFolder;
  const std::string& target = check.target;
  if (!IsFolder(Attributes(folder)))
    return Ending{"tool-folder-missing", NotInstalled("the folder " + folder + " is missing.")};
  if (check.frozen) return Ending{"installed-read-only", NotInstalled(target + " is read-only (frozen).")};
  const bool mayCreate = RightOn(folder, FILE_ADD_FILE) != Right::Refused;
  const bool mayReplace = !check.left.targetExists || RightOn(target, DELETE) != Right::Refused ||
                          RightOn(folder, FILE_DELETE_CHILD) == Right::Granted;
  if (!mayCreate || !mayReplace) {
    return Ending{
        "tool-folder-denied",
        NotInstalled("this account may not " + (!mayCreate ? "create files in " + folder : "replace " + target) + ".")};
  }
  if (check.left.targetExists && OpenError(target, GENERIC_READ | DELETE | SYNCHRONIZE) == ERROR_SHARING_VIOLATION) {
    return Ending{"installed-in-use",
                  NotInstalled(target + " is held open by another program, which lets no one replace it.")};
  }
  return std::nullopt;
}

// The restart of the firewall tool, with the entry's command line.
Ending Restarts(const Check& check) {
  const std::string install = Install(std::to_string(check.delivered.stamp), std::to_string(check.installed.stamp));
  if (!check.toolCommandLine.empty()) {
    const ToolProgram tool = ProgramOf(check.toolCommandLine);
    if (tool.looked && tool.path.empty()) {
      return Ending{"tool-program-missing", install + ", then show the failure display (with SILENT too): the program "
                                                      "that the autostart entry names is not there, so the firewall "
                                                      "tool is not restarted."};
    }
  }
  return Ending{"would-install", install + ", then restart the firewall tool and wait for it to end."};
}

}  // namespace

// The run's steps in the run's order: the platform, the guard, the staging
// copy, the autostart entry, what a killed install left, the stamps, then the
// install and the restart.
CheckResult CheckWorkstation(const CheckPlace& place, const Say& say) {
  say(kTitle);
  Check check{place, say};
  check.result.view = check.views.name;
  check.program = Text(place.deliveryFolder) + "\\Updater.exe";
  if (IsFile(check.program)) check.result.updaterVersion = ProgramVersion(check.program);
  check.deliveredFile = Text(place.deliveryFolder) + "\\data.vor";

  if (Step end = Platform(check)) return Verdicted(*end, check);
  Guard(check);
  const Staging staging = WhyNotStaged(check.deliveredFile, check.result, say);
  if (Step end = ToolFolder(check)) return Verdicted(*end, check);
  if (Step end = Leftover(check)) return Verdicted(*end, check);
  if (Step end = Staged(staging, check)) return Verdicted(*end, check);
  if (Step end = Stamps(check)) return Verdicted(*end, check);
  if (Step end = Installs(check)) return Verdicted(*end, check);
  return Verdicted(Restarts(check), check);
}
