// UpdaterCheck.exe on the workstation states the system tests build: what it
// says a run would do, its exit code, and that it changes nothing; then the
// real "Updater.exe SILENT" on the same state, whose outcome must be the one
// the check foretold.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "check/reasons.h"
#include "check_run.h"
#include "fleet/outcome.h"
#include "platform/handles.h"
#include "updater_driver.h"
#include "workstation.h"

namespace {

using namespace Workstation;
using namespace CheckRun;

const bool kOneView = OtherView() == 0;
// reg's switch for the view this program, like the run, reads: the advice
// to write Platform there must name it.
std::string RunViewSwitch() {
#ifdef _WIN64
  return "/reg:64";
#else
  return "/reg:32";
#endif
}

// What "Updater.exe SILENT" shows on the same state.
enum class RunShows { Nothing, FailureDisplay };

// Each row starts from the ready workstation (CheckRun::Ready) and names
// only what differs from it.
struct CheckCase {
  const char* name;
  std::function<void(const std::string& caseDirectory)> differs = [](const std::string&) {};
  DWORD exitCode;
  const char* reason;                   // the verdict's reason code, the first of the JSON line's
  std::vector<std::string> notes = {};  // codes the line's reasons hold besides, in any order
  std::vector<std::string> line = {};   // texts the JSON line holds as written
  std::vector<std::string> says;        // lines the report holds, in any order
  RunShows runShows = RunShows::Nothing;
  const char* arguments = "";
  // What changes between the check and the run: the other run that the
  // check saw ends, the user whose run a check as SYSTEM foretold logs on.
  std::function<void()> beforeRun = [] {};
  // Where Wine is not Windows: the check states Windows' refusal, and the
  // run under Wine installs the delivery. Says why.
  const char* wineInstalls = nullptr;
  friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

const char* const kTypeFailure = "Type de donn\xE9"
                                 "es incorrect pour '";
// A tool folder named with a character outside ASCII: é, 0xE9 in Windows-1252.
const char* const kAccentedToolFolder = "C:\\APP\\Pare-feu\xE9";
const char* const kNotStaged = "a run would show the failure display (with SILENT too): the delivery cannot be staged";

// Another run under way, as the check finds it: the guard held by this
// process until the run of the case starts.
unique_handle guardHeld;
void AnotherRunHoldsTheGuard() {
  guardHeld.reset(CreateMutexA(nullptr, TRUE, "Global\\ZemoFirewallUpdater"));
  if (!guardHeld) throw std::runtime_error("CreateMutexA: error " + std::to_string(GetLastError()));
}
void TheOtherRunEnds() {
  if (guardHeld) ReleaseMutex(guardHeld.get());
  guardHeld.reset();
}

const CheckCase kCases[] = {
    {.name = "NotZemo",
     .differs = [](const std::string&) { NoPlatform(); },
     .exitCode = 2,
     .reason = "not-zemo",
     .says = {"HKLM\\SOFTWARE\\VORDA is missing: a run creates it",
              "not a ZEMO platform: a run installs nothing and ends silently"}},
    {.name = "PlatformOtherCase",
     .differs = [](const std::string&) { SetPlatform(REG_SZ, "zemo"); },
     .exitCode = 2,
     .reason = "not-zemo",
     .says = {"is not ZEMO but \"zemo\"", "not a ZEMO platform"}},
    // On 32-bit Windows both views are the one there is: a run finds the
    // value written for the 64-bit view and installs.
    {.name = "PlatformInTheOtherViewOnly",
     .differs =
         [](const std::string&) {
           NoPlatform();
           SetPlatform(REG_SZ, "ZEMO", kOneView ? KEY_WOW64_64KEY : OtherView());
         },
     .exitCode = kOneView ? 1u : 2u,
     .reason = kOneView ? "would-install" : "platform-other-view",
     .says = kOneView ? std::vector<std::string>{"Platform = ZEMO", "install version 5 over 1"}
                      : std::vector<std::string>{"view, where this updater does not look",
                                                 "reg add \"HKLM\\SOFTWARE\\VORDA\" /v Platform /t REG_SZ /d ZEMO " +
                                                     RunViewSwitch() + " /f\r\n",
                                                 "not a ZEMO platform"}},
    {.name = "PlatformNotAString",
     .differs = [](const std::string&) { SetPlatform(REG_DWORD, "ZEMO"); },
     .exitCode = 2,
     .reason = "platform-not-string",
     .says = {"is of type REG_DWORD", std::string(kTypeFailure) + "Platform'", "failure display"},
     .runShows = RunShows::FailureDisplay},
    {.name = "NoAutostartEntry",
     .differs = [](const std::string&) { NotRegistered(); },
     .exitCode = 2,
     .reason = "not-registered",
     .says = {"not registered for this account", "PC Configuration Error"}},
    {.name = "EntryNotAString",
     .differs = [](const std::string&) { SetToolCommandLine(REG_BINARY, "C:"); },
     .exitCode = 2,
     .reason = "entry-not-string",
     .says = {"is of type REG_BINARY", std::string(kTypeFailure) + "Firewall.exe'", "failure display"},
     .runShows = RunShows::FailureDisplay},
    {.name = "NothingDelivered",
     .differs = [](const std::string& d) { NothingDelivered(d); },
     .exitCode = 2,
     .reason = "not-delivered",
     .says = {"data.vor is missing", "nothing delivered"}},
    // With nothing to copy, what sits at the staging path is only removed.
    {.name = "NothingDeliveredStagingFileLeftOver",
     .differs =
         [](const std::string& d) {
           NothingDelivered(d);
           WriteFile(kStagingFile, Configuration("9"));
         },
     .exitCode = 2,
     .reason = "not-delivered",
     .says = {"C:\\data.ini is there (a killed run's, or another program's): a run removes it\r\n",
              "nothing delivered"}},
    // C:\data.ini belongs to the run: a leftover with the delivery's marks, as
    // a run killed before it cleared them leaves it, is cleared, replaced and
    // removed.
    {.name = "ReadOnlyStagingFileLeftOver",
     .differs =
         [](const std::string&) {
           WriteFile(kStagingFile, Configuration("9"));
           SetAttributes(kStagingFile, FILE_ATTRIBUTE_READONLY);
         },
     .exitCode = 1,
     .reason = "would-install",
     .notes = {"staging-file-present"},
     .says = {"C:\\data.ini is there (a killed run's, or another program's, read-only or hidden): a run clears its "
              "marks, replaces and removes it",
              "a run would install version 5 over 1"}},
    {.name = "HiddenStagingFileLeftOver",
     .differs =
         [](const std::string&) {
           WriteFile(kStagingFile, Configuration("9"));
           SetAttributes(kStagingFile, FILE_ATTRIBUTE_HIDDEN);
         },
     .exitCode = 1,
     .reason = "would-install",
     .notes = {"staging-file-present"},
     .says = {"read-only or hidden): a run clears its marks, replaces and removes it", "install version 5 over 1"}},
    // A delivery that cannot be staged is the failure display, never a silent end.
    {.name = "FolderAtTheStagingPath",
     .differs = [](const std::string&) { MakeDirectories(kStagingFile); },
     .exitCode = 2,
     .reason = "staging-not-replaceable",
     .says = {"C:\\data.ini is a folder", kNotStaged},
     .runShows = RunShows::FailureDisplay},
    // A program that reads C:\data.ini and lets no one write it meanwhile.
    {.name = "StagingFileHeldOpen",
     .differs =
         [](const std::string&) {
           WriteFile(kStagingFile, Configuration("9"));
           HoldOpen(kStagingFile, FILE_SHARE_READ);
         },
     .exitCode = 2,
     .reason = "staging-not-replaceable",
     .says = {"C:\\data.ini is held open by another program", kNotStaged},
     .runShows = RunShows::FailureDisplay},
    // Rights: the root of C: without the users' grant, a staging file of
    // another account.
    {.name = "RootOfCNotWritable",
     .differs = [](const std::string&) { DenyWrite("C:\\"); },
     .exitCode = 2,
     .reason = "staging-denied",
     .says = {"this account may not create C:\\data.ini", kNotStaged},
     .runShows = RunShows::FailureDisplay},
    {.name = "AnotherAccountsStagingFile",
     .differs =
         [](const std::string&) {
           WriteFile(kStagingFile, Configuration("9"));
           DenyWrite(kStagingFile);
         },
     .exitCode = 2,
     .reason = "staging-not-replaceable",
     .says = {"this account may not replace C:\\data.ini (another account's file); a run removes it, and the run "
              "after that stages again",
              kNotStaged},
     .runShows = RunShows::FailureDisplay,
     .wineInstalls = "Wine lets a file's owner clear its marks, which gives back its write bits, whatever its "
                     "descriptor denies"},
    {.name = "StrangersStagingFile",
     .differs = [](const std::string&) { WriteFile(kStagingFile, "another program's file"); },
     .exitCode = 1,
     .reason = "would-install",
     .notes = {"staging-file-present"},
     .says = {"C:\\data.ini is there", "a run replaces and removes it", "a run would install version 5 over 1"}},
    {.name = "UpdateDue",
     .exitCode = 1,
     .reason = "would-install",
     .says = {"tool folder       C:\\APP\\FIREWALL\\",
              "installed         C:\\APP\\FIREWALL\\instfire.ini, version stamp 1",
              "a run would install version 5 over 1"}},
    {.name = "UpToDate",
     .differs = [](const std::string&) { Installed("5", kToolOnC); },
     .exitCode = 0,
     .reason = "up-to-date",
     .says = {"up to date: delivered 5 is not greater than installed 5"}},
    {.name = "DeliveredOlder",
     .differs = [](const std::string&) { Installed("6", kToolOnC); },
     .exitCode = 0,
     .reason = "up-to-date",
     .says = {"up to date"}},
    {.name = "DeliveredHexInstalledDecimal",
     .differs =
         [](const std::string& d) {
           Installed("15", kToolOnC);
           Delivered(d, "$10");
         },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"version stamp 16", "install version 16 over 15"}},
    // Stamps are signed: $80000000 is the lowest there is, $FFFFFFFF is -1.
    {.name = "DeliveredLowestStamp",
     .differs = [](const std::string& d) { Delivered(d, "$80000000"); },
     .exitCode = 0,
     .reason = "up-to-date",
     .says = {"up to date: delivered -2147483648 is not greater than installed 1"}},
    {.name = "InstalledMinusOne",
     .differs = [](const std::string&) { Installed("$FFFFFFFF", kToolOnC); },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"install version 5 over -1"}},
    // A stamp text that is not a whole number reads as 0: named, never "up to date".
    {.name = "DeliveredDottedReadsZero",
     .differs = [](const std::string& d) { Delivered(d, "1.2"); },
     .exitCode = 2,
     .reason = "delivered-stamp-not-a-number",
     .says = {"version stamp 0 (the text \"1.2\" is not a whole number)", "reads it as 0 and installs nothing"}},
    {.name = "DeliveredDateReadsZero",
     .differs = [](const std::string& d) { Delivered(d, "2026-12-15"); },
     .exitCode = 2,
     .reason = "delivered-stamp-not-a-number",
     .says = {"not a whole number (\"2026-12-15\")"}},
    {.name = "DeliveredStampWithAComment",
     .differs = [](const std::string& d) { Delivered(d, "5 ; release of 2026-01"); },
     .exitCode = 2,
     .reason = "delivered-stamp-not-a-number",
     .says = {"(the text \"5 ; release of 2026-01\" is not a whole number)"}},
    // Every encoding the profile lookup reads, the check reads.
    {.name = "DeliveredAsUtf16WithMark",
     .differs = [](const std::string& d) { WriteFile(d + "\\data.vor", Utf16WithMark(Delivery("5"))); },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"version stamp 5", "install version 5 over 1"}},
    {.name = "DeliveredAsUtf8WithMark",
     .differs = [](const std::string& d) { WriteFile(d + "\\data.vor", "\xEF\xBB\xBF" + Delivery("5")); },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"install version 5 over 1"}},
    // The drive letter is the entry's first character, or the one after its
    // opening quotation mark: with a configuration on C: and on E:, the
    // entry decides which one counts.
    {.name = "QuotedEntryOnC",
     .differs =
         [](const std::string&) {
           Registered("\"C:\\APP\\FIREWALL\\Firewall.exe\" -q");
           Installed("9", kToolOnE);
         },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"tool folder       C:\\APP\\FIREWALL\\", "install version 5 over 1"}},
    {.name = "UnquotedEntryOnC",
     .differs =
         [](const std::string&) {
           Registered("C:\\Program Files\\Firewall.exe");
           Installed("9", kToolOnE);
           Installed("5", kToolOnC);
         },
     .exitCode = 0,
     .reason = "up-to-date",
     .says = {"tool folder       C:\\APP\\FIREWALL\\", "installed 5"}},
    // An unquoted entry whose program's path has a blank: CreateProcessA
    // starts the shortest run of words that names a file.
    {.name = "UnquotedEntryWithABlankInItsPath",
     .differs =
         [](const std::string&) {
           Registered("C:\\APP\\Fire Wall\\Firewall.exe -q");
           Tool("C:\\APP\\Fire Wall");
         },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"install version 5 over 1, then restart the firewall tool"}},
    {.name = "UnquotedEntryWithABlankProgramMissing",
     .differs = [](const std::string&) { Registered("C:\\APP\\Fire Wall\\Firewall.exe -q"); },
     .exitCode = 1,
     .reason = "tool-program-missing",
     .says = {"install version 5 over 1, then show the failure display"},
     .runShows = RunShows::FailureDisplay},
    // A name without an extension gets ".exe", a dot in a folder's name
    // notwithstanding.
    {.name = "ProgramWithoutExtensionInAFolderWithADot",
     .differs =
         [](const std::string&) {
           Registered("C:\\APP\\FIRE.WALL\\Firewall -q");
           Tool("C:\\APP\\FIRE.WALL");
         },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"install version 5 over 1, then restart the firewall tool"}},
    {.name = "ExpandableEntryUsedAsWritten",
     .differs =
         [](const std::string&) { SetToolCommandLine(REG_EXPAND_SZ, "%SystemDrive%\\APP\\FIREWALL\\Firewall.exe"); },
     .exitCode = 2,
     .reason = "tool-folder-missing",
     .says = {"used as written", "tool folder       %:\\APP\\FIREWALL\\", "the folder %:\\APP\\FIREWALL\\ is missing"},
     .runShows = RunShows::FailureDisplay},
    // The program the entry names is not there: the run installs, then cannot
    // restart the tool.
    {.name = "ToolProgramMissing",
     .differs = [](const std::string&) { Registered("C:\\APP\\FIREWALL\\Missing.exe -q"); },
     .exitCode = 1,
     .reason = "tool-program-missing",
     .says = {"install version 5 over 1, then show the failure display", "is not there"},
     .runShows = RunShows::FailureDisplay},
    {.name = "ToolFolderMissing",
     .differs = [](const std::string&) { NoToolFolder(); },
     .exitCode = 2,
     .reason = "tool-folder-missing",
     .says = {"installed         none", "the folder C:\\APP\\FIREWALL\\ is missing"},
     .runShows = RunShows::FailureDisplay},
    {.name = "ToolFolderMissingNothingNewer",
     .differs =
         [](const std::string& d) {
           NoToolFolder();
           Delivered(d, "0");
         },
     .exitCode = 0,
     .reason = "up-to-date",
     .says = {"up to date: delivered 0 is not greater than installed 0"}},
    // The rights recipe with the tool folder's line forgotten.
    {.name = "ToolFolderNotWritable",
     .differs = [](const std::string&) { DenyWrite(kToolOnC); },
     .exitCode = 2,
     .reason = "tool-folder-denied",
     .says = {"this account may not create files in C:\\APP\\FIREWALL\\", "not installed"},
     .runShows = RunShows::FailureDisplay},
    // As a running firewall tool may hold it: shared for reading and
    // writing, not for the rename that replaces it.
    {.name = "InstalledHeldOpen",
     .differs = [](const std::string&) { HoldOpen(kOnC + "instfire.ini"); },
     .exitCode = 2,
     .reason = "installed-in-use",
     .says = {"instfire.ini is held open by another program", "not installed"},
     .runShows = RunShows::FailureDisplay},
    {.name = "AnotherRunUnderWay",
     .differs = [](const std::string&) { AnotherRunHoldsTheGuard(); },
     .exitCode = 1,
     .reason = "would-install",
     .notes = {"run-under-way"},
     .says = {"another run       under way", "waits its turn", "install version 5 over 1"},
     .beforeRun = TheOtherRunEnds},
    {.name = "FirstInstall",
     .differs = [](const std::string&) { NothingInstalled(); },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"install version 5 over 0"}},
    {.name = "ReadOnlyInstalledUpdateDue",
     .differs = [](const std::string&) { SetAttributes(kOnC + "instfire.ini", FILE_ATTRIBUTE_READONLY); },
     .exitCode = 2,
     .reason = "installed-read-only",
     .says = {"instfire.ini is read-only (frozen)", "not installed"},
     .runShows = RunShows::FailureDisplay},
    {.name = "ReadOnlyInstalledUpToDate",
     .differs =
         [](const std::string&) {
           Installed("5", kToolOnC);
           SetAttributes(kOnC + "instfire.ini", FILE_ATTRIBUTE_READONLY);
         },
     .exitCode = 0,
     .reason = "up-to-date",
     .says = {"up to date"}},
    // What an interrupted install left: a lone backup is put back first, so
    // its stamp is the installed one and its read-only mark comes with it.
    {.name = "LoneBackupNewer",
     .differs =
         [](const std::string&) {
           NothingInstalled();
           WriteFile(kOnC + "instfire.bak", Configuration("6"));
         },
     .exitCode = 0,
     .reason = "up-to-date",
     .notes = {"lone-backup"},
     .says = {"puts instfire.bak back as instfire.ini", "instfire.bak, version stamp 6", "up to date"}},
    {.name = "LoneBackupOlder",
     .differs =
         [](const std::string&) {
           NothingInstalled();
           WriteFile(kOnC + "instfire.bak", Configuration("3"));
         },
     .exitCode = 1,
     .reason = "would-install",
     .notes = {"lone-backup"},
     .says = {"puts instfire.bak back", "install version 5 over 3"}},
    {.name = "ReadOnlyLoneBackupOlder",
     .differs =
         [](const std::string&) {
           NothingInstalled();
           WriteFile(kOnC + "instfire.bak", Configuration("3"));
           SetAttributes(kOnC + "instfire.bak", FILE_ATTRIBUTE_READONLY);
         },
     .exitCode = 2,
     .reason = "installed-read-only",
     .says = {"puts instfire.bak back as instfire.ini (read-only: it stays frozen)", "read-only (frozen)"},
     .runShows = RunShows::FailureDisplay},
    {.name = "BackupBesideInstalledAndWorkFile",
     .differs =
         [](const std::string&) {
           WriteFile(kOnC + "instfire.bak", Configuration("9"));
           WriteFile(kOnC + "instfire.new", Configuration("9"));
         },
     .exitCode = 1,
     .reason = "would-install",
     .notes = {"backup-beside", "work-file-left"},
     .says = {"instfire.bak beside instfire.ini: a run removes it", "instfire.new: a run removes it", "over 1"}},
    // A folder under one of the install's names stops every run, delivery or not.
    {.name = "FolderNamedInstfireNew",
     .differs = [](const std::string&) { MakeDirectories(kOnC + "instfire.new"); },
     .exitCode = 2,
     .reason = "folder-in-the-way",
     .says = {"instfire.new is a folder", "not installed"},
     .runShows = RunShows::FailureDisplay},
    {.name = "FolderNamedInstfireIni",
     .differs =
         [](const std::string&) {
           NothingInstalled();
           MakeDirectories(kOnC + "instfire.ini");
         },
     .exitCode = 2,
     .reason = "folder-in-the-way",
     .says = {"instfire.ini is a folder", "not installed"},
     .runShows = RunShows::FailureDisplay},
    {.name = "FolderNamedInstfireIniNothingDelivered",
     .differs =
         [](const std::string& d) {
           NothingDelivered(d);
           NothingInstalled();
           MakeDirectories(kOnC + "instfire.ini");
         },
     .exitCode = 2,
     .reason = "folder-in-the-way",
     .says = {"instfire.ini is a folder", "not installed"},
     .runShows = RunShows::FailureDisplay},
    {.name = "FolderNamedInstfireBak",
     .differs = [](const std::string&) { MakeDirectories(kOnC + "instfire.bak"); },
     .exitCode = 2,
     .reason = "folder-in-the-way",
     .says = {"instfire.bak is a folder", "not installed"},
     .runShows = RunShows::FailureDisplay},
    {.name = "ReleaseOfTheDeliveredProgram",
     .differs =
         [](const std::string& d) {
           if (!CopyFileA(WindowsPathOf(UPDATER_PATH).c_str(), (d + "\\Updater.exe").c_str(), FALSE)) {
             throw std::runtime_error("CopyFileA Updater.exe");
           }
         },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"Updater.exe, version " UPDATER_VERSION_TEXT}},
    // As SYSTEM, with no autostart entry of its own, the tool folder named:
    // the verdict is the run's of the user who has the entry.
    {.name = "ToolFolderNamedUpdateDue",
     .differs = [](const std::string&) { NotRegistered(); },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"tool folder       C:\\APP\\FIREWALL\\ (named on the command line", "install version 5 over 1"},
     .arguments = "/tool C:\\APP\\FIREWALL",
     .beforeRun = [] { Registered(ReadyWorkstation::kToolProgramOnC); }},
    {.name = "ToolFolderNamedUpToDate",
     .differs =
         [](const std::string&) {
           NotRegistered();
           Installed("5", kToolOnC);
         },
     .exitCode = 0,
     .reason = "up-to-date",
     .says = {"up to date"},
     .arguments = "/tool C:\\APP\\FIREWALL\\",
     .beforeRun = [] { Registered(ReadyWorkstation::kToolProgramOnC); }},
    // The machine's texts are ANSI (Windows-1252); the line is UTF-8 JSON, its
    // paths too: a tool folder named with an accent, where a killed run left
    // a backup beside the configuration.
    {.name = "LeftPathWithAnAccent",
     .differs =
         [](const std::string&) {
           Installed("1", kAccentedToolFolder);
           WriteFile(std::string(kAccentedToolFolder) + "\\instfire.bak", Configuration("9"));
         },
     .exitCode = 1,
     .reason = "would-install",
     .notes = {"backup-beside"},
     .line = {R"("left":["C:\\APP\\Pare-feu\u00e9\\instfire.bak"])"},
     .says = {"Pare-feu\xE9\\instfire.bak beside instfire.ini: a run removes it"},
     .arguments = "/tool C:\\APP\\Pare-feu\xE9"},
};

std::string CaseName(const testing::TestParamInfo<CheckCase>& info) { return info.param.name; }

const std::vector<std::string> kToolFiles = {"instfire.ini", "instfire.bak", "instfire.new"};

// Everything the check could change: the files a run touches, the platform
// key in both views, the autostart key.
std::string Snapshot(const std::string& caseDirectory) {
  std::string state;
  std::vector<std::string> paths = {kStagingFile, caseDirectory + "\\data.vor"};
  for (const char* tool : {kToolOnE, kToolOnC}) {
    for (const std::string& name : kToolFiles) paths.push_back(std::string(tool) + "\\" + name);
  }
  for (const std::string& path : paths) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    state += path + ": " + std::to_string(attributes);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      state += " " + ReadFile(path);
    state += "\n";
  }
  DWORD values = 0;
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    state += PlatformKeyExists(view, &values) ? "key " + std::to_string(values) + "\n" : "no key\n";
  }
  state += AutostartKeyExists() ? "autostart key\n" : "no autostart key\n";
  return state;
}

// The delivery is installed when a tool folder's configuration is its bytes.
bool DeliveryInstalled(const std::string& caseDirectory) {
  auto isFile = [](const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  };
  const std::string delivery = caseDirectory + "\\data.vor";
  if (!isFile(delivery)) return false;
  for (const char* tool : {kToolOnE, kToolOnC}) {
    const std::string configuration = std::string(tool) + "\\instfire.ini";
    if (isFile(configuration) && ReadFile(configuration) == ReadFile(delivery)) return true;
  }
  return false;
}

class CheckWorkstation : public testing::TestWithParam<CheckCase> {
 protected:
  static void SetUpTestSuite() { Prepare(WindowsPathOf(UPDATER_PATH)); }
  static void TearDownTestSuite() { Dismantle(); }
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
};

// What the exit code of the report says, in the JSON line's words: a run
// that installs and then cannot restart the tool would still fail.
bool VerdictAgrees(DWORD exitCode, const std::string& verdict) {
  switch (exitCode) {
    case 0:
      return verdict == "up-to-date";
    case 1:
      return verdict == "would-install" || verdict == "would-fail";
    default:
      return verdict == "not-applicable" || verdict == "would-fail";
  }
}

TEST_P(CheckWorkstation, SaysWhatARunThenDoes) {
  const CheckCase& c = GetParam();
  const std::string directory = CaseDirectory(c.name);
  MakeDirectories(directory);
  Ready(directory);
  c.differs(directory);
  if (IsSkipped()) return;
  const std::string before = Snapshot(directory);
  const std::string arguments = std::string(c.arguments) + (*c.arguments != '\0' ? " " : "");

  // One check for the report and its line, as an admin keeps both.
  CheckOutput output = RunCheck("/report /json " + arguments, directory);
  const std::size_t lineAt = output.text.rfind("\r\n", output.text.size() - 3);
  const CheckOutput json{output.exitCode, output.text.substr(lineAt == std::string::npos ? 0 : lineAt + 2)};
  output.text.resize(lineAt == std::string::npos ? 0 : lineAt + 2);

  EXPECT_EQ(output.exitCode, c.exitCode) << output.text;
  for (const std::string& line : c.says)
    EXPECT_NE(output.text.find(line), std::string::npos) << line << "\n" << output.text;
  ASSERT_EQ(Snapshot(directory), before) << "the check changed the workstation";

  // The machine-readable line says what the report says.
  const ParsedOutcome parsed = ParseOutcomeLine(json.text);
  ASSERT_TRUE(parsed.outcome.has_value()) << parsed.rejected << "\n" << json.text;
  const Outcome& outcome = *parsed.outcome;
  ASSERT_FALSE(outcome.reasons.empty()) << json.text;
  EXPECT_EQ(outcome.reasons[0], c.reason) << json.text;
  const ReasonCode* code = FindReasonCode(outcome.reasons[0]);
  ASSERT_NE(code, nullptr) << outcome.reasons[0];
  EXPECT_EQ(outcome.verdict, code->verdict) << json.text;
  EXPECT_TRUE(VerdictAgrees(c.exitCode, outcome.verdict)) << "exit code " << c.exitCode << ", " << json.text;
  for (const std::string& reason : outcome.reasons) EXPECT_NE(FindReasonCode(reason), nullptr) << reason;
  for (const std::string& note : c.notes) {
    EXPECT_NE(std::find(outcome.reasons.begin() + 1, outcome.reasons.end(), note), outcome.reasons.end())
        << note << " is not among the line's notes: " << json.text;
  }
  for (const std::string& text : c.line)
    EXPECT_NE(json.text.find(text), std::string::npos) << text << "\n" << json.text;
  if (outcome.delivered.has_value()) {
    EXPECT_NE(output.text.find("data.vor, version stamp " + std::to_string(*outcome.delivered)), std::string::npos)
        << json.text << "\n"
        << output.text;
  }

  ASSERT_EQ(Snapshot(directory), before) << "the check changed the workstation";

  // The real run on the same state: what it did is what the check foretold.
  c.beforeRun();
  const RunOutcome run = RunUpdater(PlainUpdater(), "\"" + PlainUpdater() + "\" SILENT", directory);
  ASSERT_TRUE(run.ended) << Unfinished(run);
  const bool installed = DeliveryInstalled(directory);
  std::string shown;
  for (const Box& box : run.boxes) shown += box.caption + ": " + box.text + "\n";
  if (c.wineInstalls != nullptr) {
    EXPECT_TRUE(installed) << "Wine's run: " << c.wineInstalls;
    EXPECT_EQ(shown, "") << "Wine's run: " << c.wineInstalls;
    return;
  }
  EXPECT_EQ(installed, c.exitCode == 1) << "verdict " << c.exitCode << "\n" << output.text;
  if (c.runShows == RunShows::FailureDisplay) {
    ASSERT_EQ(run.boxes.size(), 1u) << shown;
    EXPECT_EQ(run.boxes[0].caption, "Updater") << shown;
  } else {
    EXPECT_EQ(shown, "") << output.text;
  }
  // The failure display shows the class library's text the check quoted.
  for (const Box& box : run.boxes) {
    if (box.text.rfind(kTypeFailure, 0) == 0) {
      EXPECT_NE(output.text.find(box.text.substr(0, box.text.size() - 1)), std::string::npos) << box.text;
    }
  }
  if (outcome.verdict == "would-install") {
    EXPECT_FALSE(ToolRecord()["commandline"].empty()) << "the firewall tool was not restarted";
  }
}

INSTANTIATE_TEST_SUITE_P(States, CheckWorkstation, testing::ValuesIn(kCases), CaseName);

}  // namespace
