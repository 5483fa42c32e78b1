/*
 * Works out what an update run would do on this workstation and reports it line by line, reading
 * the registry and file attributes and mapping a program file as data. CheckWorkstation takes the
 * possible obstacles in a fixed order: platform, autostart entry, leftovers of an interrupted
 * install, delivery, version stamps, tool folder, read-only mark. The first one that settles the
 * outcome ends the check through Verdicted, so the verdict is the last line said. The helpers
 * before it turn registry and file states into reason texts, where an empty text means no
 * obstacle. Any step added here may only read, because the report promises that nothing is
 * changed.
 */
#include "check/check.h"

#include <cstring>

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

// The key path as an admin writes it in reg or regedit.
std::string KeyName(const char* root, const char* key) {
  std::string name = std::string(root) + "\\" + key;
  if (name.back() == '\\') name.pop_back();
  return name;
}
// These constants are initialised in the order they stand here, and each value name is built from
// its key name, so a key name must stay above the value name that uses it.
const std::string kPlatformKeyName = KeyName("HKLM", Literal::PlatformKey);
const std::string kPlatformName = kPlatformKeyName + "\\" + Literal::PlatformValue;
const std::string kAutostartKeyName = KeyName("HKCU", Literal::AutostartKey);
const std::string kEntryName = kAutostartKeyName + "\\" + Literal::FirewallValue;

// A 32-bit program on 64-bit Windows sees HKLM\SOFTWARE in the 32-bit view
// (WOW6432Node), as the shipped run does; 32-bit Windows has one view.
struct RegistryViews {
  const char* own;  // how the report names the view that this program, like the run, reads
  REGSAM other;     // 0 where there is no other view
  const char* otherName;
  const char* regSwitch;  // reg's switch for the run's view
};
RegistryViews Views() {
#ifdef _WIN64
  return {" (64-bit view)", KEY_WOW64_32KEY, "32-bit", "/reg:64"};
#else
  // Stays FALSE if the call fails, and the report then speaks of a single view.
  BOOL underWow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &underWow64);
  if (underWow64) return {" (32-bit view)", KEY_WOW64_64KEY, "64-bit", "/reg:32"};
  return {"", 0, "", ""};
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
  // Full access is judged only once the key is known to exist. An empty answer does not mean that
  // the value is there: it may still be missing or empty, which callers find out from seen.text.
  if (!seen.keyExists && seen.mayCreate) return keyName + " is missing: a run creates it, empty";
  if (!seen.keyExists) {
    return keyName + " is missing and this account may not create it: a run of this account " + consequence;
  }
  if (!seen.fullAccess) {
    return "this account may not open " + keyName + " with full access: a run of this account " + consequence;
  }
  return "";
}

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }
bool Exists(DWORD attributes) { return attributes != INVALID_FILE_ATTRIBUTES; }
// INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would make a missing path
// look like a folder: 0xFFFFFFFF & 0x10 is not zero. Exists must be tested first.
bool IsFolder(DWORD attributes) { return Exists(attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// Opened for reading with the sharing the copy asks for (a file another
// program is writing is refused to both), and let go at once.
bool Readable(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// A program image mapped as data, to read its resources.
struct MappedImage {
  explicit MappedImage(const std::string& path)
      : module(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  // Copying is barred because two owners would both free the one module.
  MappedImage(const MappedImage&) = delete;
  MappedImage& operator=(const MappedImage&) = delete;
  ~MappedImage() {
    if (module != nullptr) FreeLibrary(module);
  }
  // Null when the file could not be mapped; test it before looking for resources.
  HMODULE module;
};

// Why the run's staging copy (.\data.vor over C:\data.ini) would not be
// made; empty when it would.
std::string WhyNotStaged(const std::string& deliveredFile, const Say& say) {
  // Keeps the first reason found, so trouble with the delivered file wins over trouble with the
  // staging file. The staging file is still looked at in that case, because one that is already
  // there gets a report line of its own.
  std::string why;
  const DWORD delivered = Attributes(deliveredFile);
  if (!Exists(delivered))
    why = deliveredFile + " is missing";
  else if (IsFolder(delivered))
    why = deliveredFile + " is a folder";
  else if (!Readable(deliveredFile))
    why = deliveredFile + " cannot be read";

  const std::string staging = Literal::StagingFile;
  const DWORD stagingAttributes = Attributes(staging);
  if (IsFolder(stagingAttributes)) {
    if (why.empty()) why = staging + " is a folder, which the copy cannot replace and a run cannot remove";
  } else if (Exists(stagingAttributes) &&
             (stagingAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)) != 0) {
    // Windows' CopyFile refuses to replace either mark; the run clears the
    // marks and deletes the file afterwards, so the next run stages again.
    if (why.empty()) {
      // When both marks are set, read-only is the one named.
      why = staging + " is " + ((stagingAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? "read-only" : "hidden") +
            ", which the copy cannot replace; a run removes it, and the run after that stages again";
    }
  } else if (Exists(stagingAttributes)) {
    say("  staging file      " + staging +
        " is there already (a killed run's, or another program's): a run replaces and removes it");
  }
  return why;
}

// Says the closing line of the report and returns the result with the verdict filled in. Callers
// that stop before the stamps are read pass no result, so both stamps stay 0.
CheckResult Verdicted(Verdict verdict, const std::string& text, const Say& say, CheckResult result = {}) {
  say("Verdict: " + text);
  result.verdict = verdict;
  return result;
}

const char* const kFailureDisplay = "a run would show the failure display";
const char* const kNotInstalled =
    "a run would report the configuration as not installed (the failure display, with SILENT too)";

}  // namespace

// Finds the version resource in the mapped file and copies its fixed part into a local, because
// the mapping ends when image goes out of scope. Each step that fails, from a file that cannot be
// mapped to a wrong signature, gives the empty text.
std::string ProgramVersion(const std::string& path) {
  const MappedImage image(path);
  if (image.module == nullptr) return "";
  const HRSRC found = FindResourceA(image.module, MAKEINTRESOURCEA(VS_VERSION_INFO), MAKEINTRESOURCEA(16));
  const HGLOBAL loaded = found != nullptr ? LoadResource(image.module, found) : nullptr;
  const auto* bytes = static_cast<const unsigned char*>(loaded != nullptr ? LockResource(loaded) : nullptr);
  // VS_VERSIONINFO: three WORDs, the key L"VS_VERSION_INFO" with its NUL,
  // padding to 32 bits, then the fixed part.
  constexpr DWORD kFixedAt = 40;
  // The offset 40 comes from 6 bytes of WORDs plus 32 bytes for the 16 wide characters of the key,
  // 38 in all, rounded up to a multiple of 4. The size test must come before the copy, or a short
  // resource would be read past its end.
  if (bytes == nullptr || SizeofResource(image.module, found) < kFixedAt + sizeof(VS_FIXEDFILEINFO)) return "";
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, bytes + kFixedAt, sizeof fixed);
  if (fixed.dwSignature != 0xFEEF04BD) return "";
  return std::to_string(HIWORD(fixed.dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed.dwFileVersionMS)) + "." +
         std::to_string(HIWORD(fixed.dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed.dwFileVersionLS));
}

CheckResult CheckWorkstation(const AnsiString& deliveryFolder, const Say& say) {
  say("Updater check of this workstation (read-only: nothing is changed here)");
  const RegistryViews views = Views();

  const Read platform = ReadAsARun(HKEY_LOCAL_MACHINE, Literal::PlatformKey, Literal::PlatformValue);
  const std::string platformLine = "  platform          " + kPlatformName + views.own;
  if (platform.raises) {
    say(platformLine + " is of type " + ValueType(HKEY_LOCAL_MACHINE, Literal::PlatformKey, Literal::PlatformValue) +
        ": \"" + platform.failure + "\"");
    return Verdicted(Verdict::WouldNot, std::string(kFailureDisplay) + ": the platform value is not a string.", say);
  }
  // This only explains why the key gave nothing; the verdict rests on the text compared below.
  const std::string whyNoPlatform =
      WhyNothingRead(platform.seen, kPlatformKeyName, "sees no ZEMO platform and ends silently");
  if (!whyNoPlatform.empty()) say("  platform          " + whyNoPlatform);
  if (platform.seen.text != Literal::ZemoPlatform) {
    // Skipped when the key itself gave the reason, so that the report does not also call the value
    // missing.
    if (whyNoPlatform.empty()) {
      say(platformLine + " is not ZEMO" +
          (platform.seen.text.IsEmpty() ? " (missing)" : " but \"" + Text(platform.seen.text) + "\""));
    }
    // An entry written with a tool of the other bitness lands in the view that the run does not
    // read. The hint names that case and the command that mends it, but the verdict stays the
    // same.
    if (views.other != 0) {
      // A failure in the other view is ignored: its text stays empty, so no hint is given.
      const Read other = ReadAsARun(HKEY_LOCAL_MACHINE, Literal::PlatformKey, Literal::PlatformValue, views.other);
      if (other.seen.text == Literal::ZemoPlatform) {
        say(std::string("                    it is ZEMO in the ") + views.otherName +
            " view, where this updater does not look; write it with");
        say(std::string("                    reg add \"") + kPlatformKeyName + "\" /v Platform /t REG_SZ /d ZEMO " +
            views.regSwitch + " /f");
      }
    }
    return Verdicted(Verdict::WouldNot, "not a ZEMO platform: a run changes nothing and ends silently.", say);
  }
  say(platformLine + " = ZEMO");

  const std::string deliveredFile = Text(deliveryFolder) + "\\data.vor";
  // The reason is found here but held back until the autostart entry and the leftovers have been
  // dealt with, since either can decide the verdict first.
  const std::string whyNotStaged = WhyNotStaged(deliveredFile, say);

  const Read entry = ReadAsARun(HKEY_CURRENT_USER, Literal::AutostartKey, Literal::FirewallValue);
  const std::string entryType = ValueType(HKEY_CURRENT_USER, Literal::AutostartKey, Literal::FirewallValue);
  if (entry.raises) {
    say("  autostart entry   " + kEntryName + " is of type " + entryType + ": \"" + entry.failure + "\"");
    return Verdicted(Verdict::WouldNot, std::string(kFailureDisplay) + ": the autostart entry is not a string.", say);
  }
  // An entry that exists but is empty counts the same as a missing one.
  if (entry.seen.text.IsEmpty()) {
    const std::string why = WhyNothingRead(entry.seen, kAutostartKeyName, "finds no firewall tool");
    say("  autostart entry   " +
        (why.empty() ? "none for this account (" + kAutostartKeyName + ", value " + Literal::FirewallValue + ")"
                     : why));
    return Verdicted(Verdict::WouldNot,
                     "the firewall tool is not registered for this account: a run installs nothing and shows \"" +
                         std::string(Literal::NotRegisteredNotice) + "\" (not with SILENT).",
                     say);
  }
  say("  autostart entry   HKCU\\...\\Run\\" + std::string(Literal::FirewallValue) + " = " + Text(entry.seen.text) +
      (entryType == "REG_EXPAND_SZ" ? " (REG_EXPAND_SZ, used as written)" : ""));
  // File names are joined to this folder without a separator, unlike those in the delivery folder,
  // which get a backslash of their own.
  const std::string toolFolder = Text(ToolDirectoryFor(entry.seen.text));
  say("  tool folder       " + toolFolder + " (the drive letter from the entry)");

  // What a killed install left is settled before the delivery counts, delivery or not.
  const std::string target = toolFolder + Literal::InstalledConfiguration;
  const std::string workFile = toolFolder + Literal::InstallWorkFile;
  const std::string backupFile = toolFolder + Literal::InstallBackupFile;
  const Leftovers left = InspectInterruptedInstall(Ansi(target), Ansi(workFile), Ansi(backupFile));
  if (!left.folderInTheWay.IsEmpty()) {
    say("  in the way        " + Text(left.folderInTheWay) + " is a folder, which a run leaves alone");
    return Verdicted(Verdict::WouldNot, std::string(kNotInstalled) + ".", say);
  }
  // The file whose stamp counts as installed: the target, unless only a backup is left. The frozen
  // mark must be taken from that same file, so the two variables change together.
  std::string installedFile = target;
  bool frozen = left.targetReadOnly;
  if (left.LoneBackup()) {
    // The rename keeps the backup's marks: a read-only one is frozen once back.
    installedFile = backupFile;
    frozen = left.backupReadOnly;
    say("  left over         " + backupFile + " without " + Literal::InstalledConfiguration + ": a run first puts " +
        Literal::InstallBackupFile + " back as " + Literal::InstalledConfiguration +
        (frozen ? " (read-only: it stays frozen)" : ""));
  } else if (left.BackupBesideTarget()) {
    say("  left over         " + backupFile + " beside " + Literal::InstalledConfiguration + ": a run removes it");
  }
  if (left.workFileLeft) say("  left over         " + workFile + ": a run removes it");

  // Without a staged delivery there is nothing to compare, so the check ends before any stamp is
  // read.
  if (!whyNotStaged.empty()) {
    say("  delivery          nothing staged: " + whyNotStaged);
    return Verdicted(Verdict::WouldNot, "nothing delivered: a run installs nothing and ends silently.", say);
  }
  CheckResult result;
  // The stamp is read from the delivered file itself, because the check makes no staging copy.
  result.delivered = ReadVersionStamp(Ansi(deliveredFile));
  say("  delivered         " + deliveredFile + ", version stamp " + std::to_string(result.delivered));
  const std::string program = Text(deliveryFolder) + "\\Updater.exe";
  // For information only: a missing or unversioned program does not change the verdict.
  if (Exists(Attributes(program)) && !IsFolder(Attributes(program))) {
    const std::string version = ProgramVersion(program);
    say("  program           " + program + ", version " + (version.empty() ? "unknown" : version));
  }

  result.installed = ReadVersionStamp(Ansi(installedFile));
  if (left.targetExists || left.LoneBackup()) {
    say("  installed         " + installedFile + ", version stamp " + std::to_string(result.installed));
  } else {
    say("  installed         none (" + target + " is missing): version stamp 0");
  }

  const std::string delivered = std::to_string(result.delivered), installed = std::to_string(result.installed);
  // Equal stamps count as up to date: delivered 7 over installed 7 stops here, 8 over 7 goes on.
  // The folder and read-only tests come after this one, so a frozen configuration that is already
  // current is reported as up to date and not as an obstacle.
  if (result.delivered <= result.installed) {
    return Verdicted(Verdict::UpToDate,
                     "up to date: delivered " + delivered + " is not greater than installed " + installed +
                         "; a run installs nothing.",
                     say, result);
  }
  if (!IsFolder(Attributes(toolFolder))) {
    return Verdicted(Verdict::WouldNot, std::string(kNotInstalled) + ": the folder " + toolFolder + " is missing.", say,
                     result);
  }
  // The message names the target even when the mark was found on a lone backup, because a run
  // first renames that backup to the target.
  if (frozen) {
    return Verdicted(Verdict::WouldNot, std::string(kNotInstalled) + ": " + target + " is read-only (frozen).", say,
                     result);
  }
  return Verdicted(Verdict::WouldInstall,
                   "a run would install version " + delivered + " over " + installed +
                       ", then restart the firewall tool and wait for it to end.",
                   say, result);
}
