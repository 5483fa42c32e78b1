// UpdaterCheck.exe on the workstation states the system tests build: what it
// says a run would do, its exit code, and that it changes nothing; then the
// real "Updater.exe SILENT" on the same state, whose outcome must be the one
// the check foretold. Its version stamps are compared with the program's own
// reading of the same files, and the admins' guide's command lines are run
// as the guide writes them.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "check/fleet.h"
#include "check/outcome.h"
#include "platform/handles.h"
#include "stamp_texts.h"
#include "update/version_stamps.h"
#include "updater_driver.h"
#include "workstation.h"

namespace {

using namespace Workstation;

struct CheckOutput {
  DWORD exitCode = STILL_ACTIVE;
  std::string text;
};

std::string CheckProgram() { return WindowsPathOf(CHECK_PATH); }

// Starts `program` with exactly `commandLine` in `directory`, as a console
// or a deployment tool would, and collects what it prints.
CheckOutput RunCheckAs(const std::string& program, std::string commandLine, const std::string& directory) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) throw std::runtime_error("CreatePipe");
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
  const DWORD startError = GetLastError();
  CloseHandle(writeEnd);
  CheckOutput output;
  if (!started) {
    CloseHandle(readEnd);
    throw std::runtime_error("CreateProcessA " + commandLine + ": error " + std::to_string(startError));
  }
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
// The delivery's bytes differ from any installed file's, also at the same stamp.
std::string Delivery(const std::string& stamp) { return Configuration(stamp) + "allow=tcp:443\r\n"; }
// The same configuration as Notepad's "Unicode" saves it.
std::string Utf16WithMark(const std::string& text) {
  std::string wide = "\xFF\xFE";
  for (char c : text) wide += std::string{c, '\0'};
  return wide;
}

const char* const kToolOnE = "E:\\APP\\FIREWALL";
const char* const kToolOnC = "C:\\APP\\FIREWALL";
const std::string kOnE = std::string(kToolOnE) + "\\";

// The registry view of HKLM\SOFTWARE that this program, like the updater
// built with it, does not read: the 32-bit one for an x86-64 build, the
// 64-bit one for the PE32 under WoW64; none on 32-bit Windows.
REGSAM OtherView() {
#ifdef _WIN64
  return KEY_WOW64_32KEY;
#else
  BOOL underWow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &underWow64);
  return underWow64 ? KEY_WOW64_64KEY : 0;
#endif
}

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

// A ZEMO platform in the run's own view; the tool on E: registered unquoted,
// its program in place, installed `installed`; delivered `delivered` into
// the case's folder.
void Zemo() { SetPlatform(REG_SZ, "ZEMO"); }
void Registered(const std::string& entry = "E:\\APP\\FIREWALL\\Firewall.exe -q") { SetToolCommandLine(REG_SZ, entry); }
void Tool(const std::string& folder = kToolOnE) {
  MakeDirectories(folder);
  InstallTool(WindowsPathOf(STANDIN_PATH), folder);
}
void Installed(const std::string& stamp, const std::string& folder = kToolOnE) {
  Tool(folder);
  WriteFile(folder + "\\instfire.ini", Configuration(stamp));
}
void Delivered(const std::string& directory, const std::string& stamp) {
  WriteFile(directory + "\\data.vor", Delivery(stamp));
}
void Standard(const std::string& directory, const std::string& installed, const std::string& delivered) {
  Zemo();
  Registered();
  Installed(installed);
  Delivered(directory, delivered);
}

// What "Updater.exe SILENT" shows on the same state.
enum class RunShows { Nothing, FailureDisplay };

struct CheckCase {
  const char* name;
  std::function<void(const std::string& caseDirectory)> setUp;
  DWORD exitCode;
  const char* reason;             // the verdict's reason code, the first of the JSON line's
  std::vector<std::string> says;  // lines the report holds, in any order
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
     .setUp = [](const std::string& d) { Registered(), Installed("3"), Delivered(d, "4"); },
     .exitCode = 2,
     .reason = "not-zemo",
     .says = {"HKLM\\SOFTWARE\\VORDA is missing: a run creates it",
              "not a ZEMO platform: a run installs nothing and ends silently"}},
    {.name = "PlatformOtherCase",
     .setUp =
         [](const std::string& d) { SetPlatform(REG_SZ, "zemo"), Registered(), Installed("3"), Delivered(d, "4"); },
     .exitCode = 2,
     .reason = "not-zemo",
     .says = {"is not ZEMO but \"zemo\"", "not a ZEMO platform"}},
    // On 32-bit Windows both views are the one there is: a run finds the
    // value written for the 64-bit view and installs.
    {.name = "PlatformInTheOtherViewOnly",
     .setUp =
         [](const std::string& d) {
           SetPlatform(REG_SZ, "ZEMO", kOneView ? KEY_WOW64_64KEY : OtherView()), Registered(), Installed("3"),
               Delivered(d, "4");
         },
     .exitCode = kOneView ? 1u : 2u,
     .reason = kOneView ? "would-install" : "platform-other-view",
     .says = kOneView ? std::vector<std::string>{"Platform = ZEMO", "install version 4 over 3"}
                      : std::vector<std::string>{"view, where this updater does not look",
                                                 "reg add \"HKLM\\SOFTWARE\\VORDA\" /v Platform /t REG_SZ /d ZEMO " +
                                                     RunViewSwitch() + " /f\r\n",
                                                 "not a ZEMO platform"}},
    {.name = "PlatformNotAString",
     .setUp =
         [](const std::string& d) { SetPlatform(REG_DWORD, "ZEMO"), Registered(), Installed("3"), Delivered(d, "4"); },
     .exitCode = 2,
     .reason = "platform-not-string",
     .says = {"is of type REG_DWORD", std::string(kTypeFailure) + "Platform'", "failure display"},
     .runShows = RunShows::FailureDisplay},
    {.name = "NoAutostartEntry",
     .setUp = [](const std::string& d) { Zemo(), Installed("3"), Delivered(d, "4"); },
     .exitCode = 2,
     .reason = "not-registered",
     .says = {"not registered for this account", "PC Configuration Error"}},
    {.name = "EntryNotAString",
     .setUp =
         [](const std::string& d) { Zemo(), SetToolCommandLine(REG_BINARY, "E:"), Installed("3"), Delivered(d, "4"); },
     .exitCode = 2,
     .reason = "entry-not-string",
     .says = {"is of type REG_BINARY", std::string(kTypeFailure) + "Firewall.exe'", "failure display"},
     .runShows = RunShows::FailureDisplay},
    {.name = "NothingDelivered",
     .setUp = [](const std::string&) { Zemo(), Registered(), Installed("3"); },
     .exitCode = 2,
     .reason = "not-delivered",
     .says = {"data.vor is missing", "nothing delivered"}},
    // With nothing to copy, what sits at the staging path is only removed.
    {.name = "NothingDeliveredStagingFileLeftOver",
     .setUp =
         [](const std::string&) {
           Zemo(), Registered(), Installed("3");
           WriteFile(kStagingFile, Configuration("9"));
         },
     .exitCode = 2,
     .reason = "not-delivered",
     .says = {"C:\\data.ini is there (a killed run's, or another program's): a run removes it\r\n",
              "nothing delivered"}},
    // A delivery that cannot be staged is the failure display, never a silent end.
    {.name = "ReadOnlyStagingFileLeftOver",
     .setUp =
         [](const std::string& d) {
           Standard(d, "3", "4");
           WriteFile(kStagingFile, Configuration("9"));
           SetAttributes(kStagingFile, FILE_ATTRIBUTE_READONLY);
         },
     .exitCode = 2,
     .reason = "staging-not-replaceable",
     .says = {"C:\\data.ini is read-only", "a run removes it, and the run after that stages again", kNotStaged},
     .runShows = RunShows::FailureDisplay},
    {.name = "HiddenStagingFileLeftOver",
     .setUp =
         [](const std::string& d) {
           Standard(d, "3", "4");
           WriteFile(kStagingFile, Configuration("9"));
           SetAttributes(kStagingFile, FILE_ATTRIBUTE_HIDDEN);
         },
     .exitCode = 2,
     .reason = "staging-not-replaceable",
     .says = {"C:\\data.ini is hidden", kNotStaged},
     .wineInstalls = "Wine's CopyFileA replaces a hidden file, which Windows refuses"},
    {.name = "FolderAtTheStagingPath",
     .setUp =
         [](const std::string& d) {
           Standard(d, "3", "4");
           MakeDirectories(kStagingFile);
         },
     .exitCode = 2,
     .reason = "staging-not-replaceable",
     .says = {"C:\\data.ini is a folder", kNotStaged},
     .runShows = RunShows::FailureDisplay},
    // Rights: the root of C: without the users' grant, a staging file of
    // another account.
    {.name = "RootOfCNotWritable",
     .setUp =
         [](const std::string& d) {
           Standard(d, "3", "4");
           DenyWrite("C:\\");
         },
     .exitCode = 2,
     .reason = "staging-denied",
     .says = {"this account may not create C:\\data.ini", kNotStaged},
     .runShows = RunShows::FailureDisplay},
    {.name = "AnotherAccountsStagingFile",
     .setUp =
         [](const std::string& d) {
           Standard(d, "3", "4");
           WriteFile(kStagingFile, Configuration("9"));
           DenyWrite(kStagingFile);
         },
     .exitCode = 2,
     .reason = "staging-not-replaceable",
     .says = {"this account may not replace C:\\data.ini (another account's file)", kNotStaged},
     .runShows = RunShows::FailureDisplay},
    {.name = "StrangersStagingFile",
     .setUp =
         [](const std::string& d) {
           Standard(d, "3", "4");
           WriteFile(kStagingFile, "another program's file");
         },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"C:\\data.ini is there", "a run replaces and removes it", "a run would install version 4 over 3"}},
    {.name = "UpdateDue",
     .setUp = [](const std::string& d) { Standard(d, "3", "4"); },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"tool folder       E:\\APP\\FIREWALL\\",
              "installed         E:\\APP\\FIREWALL\\instfire.ini, version stamp 3",
              "a run would install version 4 over 3"}},
    {.name = "UpToDate",
     .setUp = [](const std::string& d) { Standard(d, "4", "4"); },
     .exitCode = 0,
     .reason = "up-to-date",
     .says = {"up to date: delivered 4 is not greater than installed 4"}},
    {.name = "DeliveredOlder",
     .setUp = [](const std::string& d) { Standard(d, "5", "4"); },
     .exitCode = 0,
     .reason = "up-to-date",
     .says = {"up to date"}},
    {.name = "DeliveredHexInstalledDecimal",
     .setUp = [](const std::string& d) { Standard(d, "15", "$10"); },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"version stamp 16", "install version 16 over 15"}},
    // Stamps are signed: $80000000 is the lowest there is, $FFFFFFFF is -1.
    {.name = "DeliveredLowestStamp",
     .setUp = [](const std::string& d) { Standard(d, "3", "$80000000"); },
     .exitCode = 0,
     .reason = "up-to-date",
     .says = {"up to date: delivered -2147483648 is not greater than installed 3"}},
    {.name = "InstalledMinusOne",
     .setUp = [](const std::string& d) { Standard(d, "$FFFFFFFF", "1"); },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"install version 1 over -1"}},
    // A stamp text that is not a whole number reads as 0: named, never "up to date".
    {.name = "DeliveredDottedReadsZero",
     .setUp = [](const std::string& d) { Standard(d, "1", "1.2"); },
     .exitCode = 2,
     .reason = "delivered-stamp-not-a-number",
     .says = {"version stamp 0 (the text \"1.2\" is not a whole number)", "reads it as 0 and installs nothing"}},
    {.name = "DeliveredDateReadsZero",
     .setUp = [](const std::string& d) { Standard(d, "1", "2026-12-15"); },
     .exitCode = 2,
     .reason = "delivered-stamp-not-a-number",
     .says = {"not a whole number (\"2026-12-15\")"}},
    {.name = "DeliveredStampWithAComment",
     .setUp = [](const std::string& d) { Standard(d, "0", "5 ; release of 2026-01"); },
     .exitCode = 2,
     .reason = "delivered-stamp-not-a-number",
     .says = {"(the text \"5 ; release of 2026-01\" is not a whole number)"}},
    // Every encoding the profile lookup reads, the check reads.
    {.name = "DeliveredAsUtf16WithMark",
     .setUp =
         [](const std::string& d) {
           Standard(d, "3", "4");
           WriteFile(d + "\\data.vor", Utf16WithMark(Delivery("4")));
         },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"version stamp 4", "install version 4 over 3"}},
    {.name = "DeliveredAsUtf8WithMark",
     .setUp =
         [](const std::string& d) {
           Standard(d, "3", "4");
           WriteFile(d + "\\data.vor", "\xEF\xBB\xBF" + Delivery("4"));
         },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"install version 4 over 3"}},
    // The drive letter is the entry's first character, or the one after its
    // opening quotation mark: with a configuration on C: and on E:, the
    // entry decides which one counts.
    {.name = "QuotedEntryOnC",
     .setUp =
         [](const std::string& d) {
           Zemo(), Registered("\"C:\\APP\\FIREWALL\\Firewall.exe\" -q"), Installed("9"), Installed("1", kToolOnC),
               Delivered(d, "4");
         },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"tool folder       C:\\APP\\FIREWALL\\", "install version 4 over 1"}},
    {.name = "UnquotedEntryOnC",
     .setUp =
         [](const std::string& d) {
           Zemo(), Registered("C:\\Program Files\\Firewall.exe"), Installed("9"), Installed("5", kToolOnC),
               Delivered(d, "4");
         },
     .exitCode = 0,
     .reason = "up-to-date",
     .says = {"tool folder       C:\\APP\\FIREWALL\\", "installed 5"}},
    {.name = "ExpandableEntryUsedAsWritten",
     .setUp =
         [](const std::string& d) {
           Zemo(), SetToolCommandLine(REG_EXPAND_SZ, "%SystemDrive%\\APP\\FIREWALL\\Firewall.exe"),
               Installed("3", kToolOnC), Delivered(d, "4");
         },
     .exitCode = 2,
     .reason = "tool-folder-missing",
     .says = {"used as written", "tool folder       %:\\APP\\FIREWALL\\", "the folder %:\\APP\\FIREWALL\\ is missing"},
     .runShows = RunShows::FailureDisplay},
    // The program the entry names is not there: the run installs, then cannot
    // restart the tool.
    {.name = "ToolProgramMissing",
     .setUp =
         [](const std::string& d) {
           Zemo(), Registered("E:\\APP\\FIREWALL\\Missing.exe -q"), Installed("3"), Delivered(d, "4");
         },
     .exitCode = 1,
     .reason = "tool-program-missing",
     .says = {"install version 4 over 3, then show the failure display", "is not there"},
     .runShows = RunShows::FailureDisplay},
    {.name = "ToolFolderMissing",
     .setUp = [](const std::string& d) { Zemo(), Registered(), Delivered(d, "4"); },
     .exitCode = 2,
     .reason = "tool-folder-missing",
     .says = {"installed         none", "the folder E:\\APP\\FIREWALL\\ is missing"},
     .runShows = RunShows::FailureDisplay},
    {.name = "ToolFolderMissingNothingNewer",
     .setUp = [](const std::string& d) { Zemo(), Registered(), Delivered(d, "0"); },
     .exitCode = 0,
     .reason = "up-to-date",
     .says = {"up to date: delivered 0 is not greater than installed 0"}},
    // The rights recipe with the tool folder's line forgotten.
    {.name = "ToolFolderNotWritable",
     .setUp =
         [](const std::string& d) {
           Standard(d, "3", "4");
           DenyWrite(kToolOnE);
         },
     .exitCode = 2,
     .reason = "tool-folder-denied",
     .says = {"this account may not create files in E:\\APP\\FIREWALL\\", "not installed"},
     .runShows = RunShows::FailureDisplay},
    // As a running firewall tool may hold it: shared for reading and
    // writing, not for the rename that replaces it.
    {.name = "InstalledHeldOpen",
     .setUp =
         [](const std::string& d) {
           Standard(d, "3", "4");
           HoldOpen(kOnE + "instfire.ini");
         },
     .exitCode = 2,
     .reason = "installed-in-use",
     .says = {"instfire.ini is held open by another program", "not installed"},
     .runShows = RunShows::FailureDisplay},
    {.name = "AnotherRunUnderWay",
     .setUp =
         [](const std::string& d) {
           Standard(d, "3", "4");
           AnotherRunHoldsTheGuard();
         },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"another run       under way", "waits its turn", "install version 4 over 3"},
     .beforeRun = TheOtherRunEnds},
    {.name = "FirstInstall",
     .setUp = [](const std::string& d) { Zemo(), Registered(), Tool(), Delivered(d, "1"); },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"install version 1 over 0"}},
    {.name = "ReadOnlyInstalledUpdateDue",
     .setUp =
         [](const std::string& d) {
           Standard(d, "3", "4");
           SetAttributes(kOnE + "instfire.ini", FILE_ATTRIBUTE_READONLY);
         },
     .exitCode = 2,
     .reason = "installed-read-only",
     .says = {"instfire.ini is read-only (frozen)", "not installed"},
     .runShows = RunShows::FailureDisplay},
    {.name = "ReadOnlyInstalledUpToDate",
     .setUp =
         [](const std::string& d) {
           Standard(d, "4", "4");
           SetAttributes(kOnE + "instfire.ini", FILE_ATTRIBUTE_READONLY);
         },
     .exitCode = 0,
     .reason = "up-to-date",
     .says = {"up to date"}},
    // What an interrupted install left: a lone backup is put back first, so
    // its stamp is the installed one and its read-only mark comes with it.
    {.name = "LoneBackupNewer",
     .setUp =
         [](const std::string& d) {
           Zemo(), Registered(), Tool(), Delivered(d, "4");
           WriteFile(kOnE + "instfire.bak", Configuration("5"));
         },
     .exitCode = 0,
     .reason = "up-to-date",
     .says = {"puts instfire.bak back as instfire.ini", "instfire.bak, version stamp 5", "up to date"}},
    {.name = "LoneBackupOlder",
     .setUp =
         [](const std::string& d) {
           Zemo(), Registered(), Tool(), Delivered(d, "4");
           WriteFile(kOnE + "instfire.bak", Configuration("3"));
         },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"puts instfire.bak back", "install version 4 over 3"}},
    {.name = "ReadOnlyLoneBackupOlder",
     .setUp =
         [](const std::string& d) {
           Zemo(), Registered(), Tool(), Delivered(d, "4");
           WriteFile(kOnE + "instfire.bak", Configuration("3"));
           SetAttributes(kOnE + "instfire.bak", FILE_ATTRIBUTE_READONLY);
         },
     .exitCode = 2,
     .reason = "installed-read-only",
     .says = {"puts instfire.bak back as instfire.ini (read-only: it stays frozen)", "read-only (frozen)"},
     .runShows = RunShows::FailureDisplay},
    {.name = "BackupBesideInstalledAndWorkFile",
     .setUp =
         [](const std::string& d) {
           Standard(d, "3", "4");
           WriteFile(kOnE + "instfire.bak", Configuration("9"));
           WriteFile(kOnE + "instfire.new", Configuration("9"));
         },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"instfire.bak beside instfire.ini: a run removes it", "instfire.new: a run removes it", "over 3"}},
    // A folder under one of the install's names stops every run, delivery or not.
    {.name = "FolderNamedInstfireNew",
     .setUp =
         [](const std::string& d) {
           Standard(d, "3", "4");
           MakeDirectories(kOnE + "instfire.new");
         },
     .exitCode = 2,
     .reason = "folder-in-the-way",
     .says = {"instfire.new is a folder", "not installed"},
     .runShows = RunShows::FailureDisplay},
    {.name = "FolderNamedInstfireIni",
     .setUp =
         [](const std::string& d) {
           Zemo(), Registered(), Tool(), Delivered(d, "4");
           MakeDirectories(kOnE + "instfire.ini");
         },
     .exitCode = 2,
     .reason = "folder-in-the-way",
     .says = {"instfire.ini is a folder", "not installed"},
     .runShows = RunShows::FailureDisplay},
    {.name = "FolderNamedInstfireIniNothingDelivered",
     .setUp =
         [](const std::string&) {
           Zemo(), Registered(), Tool();
           MakeDirectories(kOnE + "instfire.ini");
         },
     .exitCode = 2,
     .reason = "folder-in-the-way",
     .says = {"instfire.ini is a folder", "not installed"},
     .runShows = RunShows::FailureDisplay},
    {.name = "FolderNamedInstfireBak",
     .setUp =
         [](const std::string& d) {
           Standard(d, "3", "4");
           MakeDirectories(kOnE + "instfire.bak");
         },
     .exitCode = 2,
     .reason = "folder-in-the-way",
     .says = {"instfire.bak is a folder", "not installed"},
     .runShows = RunShows::FailureDisplay},
    {.name = "ReleaseOfTheDeliveredProgram",
     .setUp =
         [](const std::string& d) {
           Standard(d, "3", "4");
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
     .setUp = [](const std::string& d) { Zemo(), Installed("3"), Delivered(d, "4"); },
     .exitCode = 1,
     .reason = "would-install",
     .says = {"tool folder       E:\\APP\\FIREWALL\\ (named on the command line", "install version 4 over 3"},
     .arguments = "/tool E:\\APP\\FIREWALL",
     .beforeRun = [] { Registered(); }},
    {.name = "ToolFolderNamedUpToDate",
     .setUp = [](const std::string& d) { Zemo(), Installed("4"), Delivered(d, "4"); },
     .exitCode = 0,
     .reason = "up-to-date",
     .says = {"up to date"},
     .arguments = "/tool E:\\APP\\FIREWALL\\",
     .beforeRun = [] { Registered(); }},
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
  c.setUp(directory);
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

// The profile lookup's own part: quotation marks, and more than it
// delivers; and the release examples of the admins' guide.
const std::vector<std::string> kLookupTexts = {
    "\"  42\"", "'-7'", "\"42", "\"\"", std::string(3000, '0') + "42", "1.2", "2026-12-15", "20261215", "$07EA0C0F"};

// Whole files: where the profile lookup finds [VERSION] VERSION= at all, and
// in which encodings.
const std::vector<std::string> kStampFiles = {
    "[version]\r\nversion=5\r\n",
    "  [VERSION]  \r\n  VERSION  =  6  \r\n",
    "[RULES]\r\nVERSION=7\r\n[VERSION]\r\nVERSION=8\r\n",
    "[VERSION]\r\nVERSION=9\r\nVERSION=10\r\n",
    "[VERSION]\r\n;VERSION=11\r\nVERSION=12\r\n",
    "VERSION=13\r\n",
    "[VERSION]\nVERSION=14\n",
    "",
    Utf16WithMark("[VERSION]\r\nVERSION=15\r\n"),
    "\xEF\xBB\xBF[VERSION]\r\nVERSION=16\r\n",
};

// Every text of the conversion's table as the value of [VERSION] VERSION=,
// each in a file of its own, and the whole files: the check's stamp is the
// one the program reads from that file. One run of the check reads them all.
TEST(CheckWorkstationStamps, AreTheProgramsOwnReading) {
  Clear();
  const std::string directory = CaseDirectory("Stamps");
  MakeDirectories(directory);
  std::vector<std::string> texts;
  for (const StampTexts::IntegerCase& row : StampTexts::kStampTexts) texts.push_back(Configuration(row.text));
  for (const std::string& text : kLookupTexts) texts.push_back(Configuration(text));
  texts.insert(texts.end(), kStampFiles.begin(), kStampFiles.end());
  std::string arguments = "/stamp";
  std::vector<std::string> files;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Named as an admin names them, from the current directory.
    files.push_back(std::to_string(i) + ".ini");
    WriteFile(directory + "\\" + files.back(), texts[i]);
    arguments += " " + files.back();
  }
  const CheckOutput output = RunCheck(arguments, directory);
  ASSERT_EQ(output.exitCode, 0u) << output.text;
  const std::string lines = "\n" + output.text;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string path = directory + "\\" + files[i];
    // The stamp, then the line's end or why a text that reads as 0 does.
    const std::string expected = files[i] + ": " + std::to_string(ReadVersionStamp(AnsiString(path.c_str())));
    const bool found = lines.find("\n" + expected + "\r\n") != std::string::npos ||
                       lines.find("\n" + expected + " (the text \"") != std::string::npos;
    EXPECT_TRUE(found) << "row " << i << " (a file of " << texts[i].size() << " bytes, starting \""
                       << texts[i].substr(0, 24) << "\"): expected \"" << expected << "\" in\n"
                       << output.text.substr(0, 4000);
  }
  // A text that is not a whole number is named as such, never shown as a plain 0.
  const std::size_t dotted = std::size(StampTexts::kStampTexts) + 5;  // "1.2", the sixth of the lookup's texts
  EXPECT_NE(lines.find("\n" + files[dotted] + ": 0 (the text \"1.2\" is not a whole number)\r\n"), std::string::npos)
      << output.text.substr(0, 4000);
  Clear();
}

// A fenced block of the admins' guide, found by the marker line before it:
// its lines, as the guide writes them.
std::vector<std::string> GuideBlock(const std::string& id) {
  std::istringstream guide(ReadFile(WindowsPathOf(DEPLOYING_GUIDE_PATH)));
  std::vector<std::string> lines;
  bool marked = false, inside = false;
  for (std::string line; std::getline(guide, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (inside) {
      if (line == "```") return lines;
      lines.push_back(line);
    } else if (line == "<!-- command: " + id + " -->") {
      marked = true;
    } else if (marked) {
      inside = line == "```";
    }
  }
  throw std::runtime_error("no block " + id + " in the admins' guide");
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The guide's delivery share, which no test machine has.
const char* const kShare = "\\\\server\\share\\firewall";

// A folder outside the cases, with these files in it, removed again at the end.
class Folder {
 public:
  explicit Folder(std::string path) : path_(std::move(path)) { MakeDirectories(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    for (const std::string& name : names_) {
      SetFileAttributesA((path_ + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA((path_ + "\\" + name).c_str());
    }
    for (std::string folder = path_; folder.size() > 3; folder = folder.substr(0, folder.rfind('\\'))) {
      if (!RemoveDirectoryA(folder.c_str())) break;
    }
  }
  void Write(const std::string& name, const std::string& bytes) {
    names_.push_back(name);
    WriteFile(path_ + "\\" + name, bytes);
  }
  void Copy(const std::string& from, const std::string& name) {
    names_.push_back(name);
    if (!CopyFileA(from.c_str(), (path_ + "\\" + name).c_str(), FALSE)) throw std::runtime_error("CopyFileA " + from);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> names_;
};

class CheckGuide : public testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
};

// Each usage line, with the share standing for a local delivery folder that
// is also the current directory.
TEST_F(CheckGuide, UsageLinesRunAsWritten) {
  const std::string share = CaseDirectory("share");
  MakeDirectories(share);
  Standard(share, "3", "4");
  const std::vector<std::string> lines = GuideBlock("check-usage");
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    const CheckOutput output = RunCheckAs(CheckProgram(), Replaced(line, kShare, share), share);
    if (line.find("/stamp") != std::string::npos) {
      EXPECT_EQ(output.exitCode, 0u) << line;
      EXPECT_EQ(output.text, "data.vor: 4\r\n") << line;
    } else {
      EXPECT_EQ(output.exitCode, 1u) << line << "\n" << output.text;
      EXPECT_NE(output.text.find("Verdict: a run would install version 4 over 3"), std::string::npos) << line;
    }
  }
}

// The example report, word for word, on the workstation it describes; only
// the registry view's name is this build's.
TEST_F(CheckGuide, ExampleIsWhatTheCheckPrints) {
  const std::vector<std::string> block = GuideBlock("check-example");
  ASSERT_GT(block.size(), 1u);
  ASSERT_EQ(block[0].rfind("> ", 0), 0u) << block[0];
  Zemo();
  Registered("\"E:\\APP\\FIREWALL\\Firewall.exe\" -q");
  Installed("3");
  Folder delivery("C:\\delivery");
  delivery.Write("data.vor", Delivery("4"));
  delivery.Copy(WindowsPathOf(UPDATER_PATH), "Updater.exe");
#ifdef _WIN64
  const std::string view = " (64-bit view)";
#else
  const std::string view = OtherView() != 0 ? " (32-bit view)" : "";
#endif
  std::string expected;
  for (std::size_t i = 1; i < block.size(); ++i) expected += Replaced(block[i], " (32-bit view)", view) + "\r\n";

  const CheckOutput output = RunCheckAs(CheckProgram(), block[0].substr(2), "C:\\");
  EXPECT_EQ(output.exitCode, 1u);
  EXPECT_EQ(output.text, expected);
}

// A PowerShell line of the guide, started as PowerShell starts a program:
// the call operator's program and its arguments, each quoted where it holds
// a blank, the share standing for folder.
struct PowerShellLine {
  std::string program, commandLine;
};
PowerShellLine AsPowerShellStartsIt(const std::string& id, const std::string& folder) {
  const std::vector<std::string> block = GuideBlock(id);
  if (block.size() != 1) throw std::runtime_error(id + ": not one line");
  std::vector<std::string> words;
  std::istringstream line(block[0]);
  for (std::string word; line >> std::quoted(word, '"', '\x01');) words.push_back(word);
  if (words.size() < 2 || words[0] != "&") throw std::runtime_error(id + ": not a call: " + block[0]);
  PowerShellLine started{Replaced(words[1], kShare, folder), ""};
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string word = Replaced(words[i], kShare, folder);
    started.commandLine += (i > 1 ? " " : "") + (word.find(' ') != std::string::npos ? "\"" + word + "\"" : word);
  }
  return started;
}

// Each agent's line on the states its answer turns on: the output the agent
// keeps and the exit code it judges by.
struct AgentCase {
  const char* name;
  const char* block;
  std::function<void()> setUp;  // besides the delivery of version 4 on the share
  DWORD exitCode;
  std::string output;  // the whole output; for a JSON line, its verdict
  friend void PrintTo(const AgentCase& c, std::ostream* os) { *os << c.name; }
};

const AgentCase kAgentCases[] = {
    {"DetectUpToDate", "check-detect", [] { Zemo(), Registered(), Installed("4"); }, 0,
     "up to date: delivered 4, installed 4\r\n"},
    {"DetectUpdateDue", "check-detect", [] { Zemo(), Registered(), Installed("3"); }, 0, ""},
    {"DetectWouldFail", "check-detect",
     [] {
       Zemo(), Registered(), Installed("3");
       SetAttributes(kOnE + "instfire.ini", FILE_ATTRIBUTE_READONLY);
     },
     0, ""},
    {"DetectNotZemo", "check-detect", [] { Registered(), Installed("3"); }, 0,
     "not applicable: not a ZEMO platform\r\n"},
    {"DetectNotRegistered", "check-detect", [] { Zemo(), Installed("3"); }, 0,
     "not applicable: the firewall tool is not registered for this account\r\n"},
    // As SYSTEM, which has no autostart entry: the tool folder named.
    {"DetectAsSystemUpToDate", "check-detect-system", [] { Zemo(), Installed("4"); }, 0,
     "up to date: delivered 4, installed 4\r\n"},
    {"DetectAsSystemUpdateDue", "check-detect-system", [] { Zemo(), Installed("3"); }, 0, ""},
    {"RemediateUpToDate", "check-remediate", [] { Zemo(), Registered(), Installed("4"); }, 0, "up-to-date"},
    {"RemediateNotZemo", "check-remediate", [] { Registered(), Installed("3"); }, 0, "not-applicable"},
    {"RemediateUpdateDue", "check-remediate", [] { Zemo(), Registered(), Installed("3"); }, 1, "would-install"},
    {"RemediateWouldFail", "check-remediate",
     [] {
       Zemo(), Registered(), Installed("3");
       SetAttributes(kOnE + "instfire.ini", FILE_ATTRIBUTE_READONLY);
     },
     1, "would-fail"},
};

class AgentLine : public testing::TestWithParam<AgentCase> {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
};

TEST_P(AgentLine, RunsAsPowerShellStartsIt) {
  const AgentCase& c = GetParam();
  Folder share("C:\\IT Tools\\firewall");
  share.Copy(CheckProgram(), "UpdaterCheck.exe");
  share.Write("data.vor", Delivery("4"));
  c.setUp();
  const PowerShellLine line = AsPowerShellStartsIt(c.block, share.path());

  const CheckOutput output = RunCheckAs(line.program, line.commandLine, "C:\\");

  EXPECT_EQ(output.exitCode, c.exitCode) << line.commandLine << "\n" << output.text;
  if (std::string(c.block) == "check-remediate") {
    const ParsedOutcome parsed = ParseOutcomeLine(output.text);
    ASSERT_TRUE(parsed.outcome.has_value()) << parsed.rejected << "\n" << output.text;
    EXPECT_EQ(parsed.outcome->verdict, c.output) << output.text;
  } else {
    EXPECT_EQ(output.text, c.output) << line.commandLine;
  }
}

INSTANTIATE_TEST_SUITE_P(Guide, AgentLine, testing::ValuesIn(kAgentCases),
                         [](const testing::TestParamInfo<AgentCase>& info) { return std::string(info.param.name); });

// The guide's example line is the line the check prints on the workstation it
// describes, but for the names of this machine, its account and its view.
TEST_F(CheckGuide, JsonExampleIsWhatTheCheckPrints) {
  const std::vector<std::string> block = GuideBlock("check-json-example");
  ASSERT_EQ(block.size(), 1u);
  const ParsedOutcome example = ParseOutcomeLine(block[0]);
  ASSERT_TRUE(example.outcome.has_value()) << example.rejected;
  Zemo();
  Registered();
  Installed("3");
  Folder delivery("C:\\delivery");
  delivery.Write("data.vor", Delivery("4"));
  delivery.Copy(WindowsPathOf(UPDATER_PATH), "Updater.exe");

  const CheckOutput output = RunCheckAs(CheckProgram(), "UpdaterCheck.exe /json C:\\delivery", "C:\\");
  EXPECT_EQ(output.exitCode, 1u) << "the report's exit code";
  const ParsedOutcome printed = ParseOutcomeLine(output.text);
  ASSERT_TRUE(printed.outcome.has_value()) << printed.rejected << "\n" << output.text;
  Outcome expected = *example.outcome;
  expected.computer = printed.outcome->computer;
  expected.account = printed.outcome->account;
  expected.view = printed.outcome->view;
  EXPECT_EQ(OutcomeLine(*printed.outcome), OutcomeLine(expected));
  EXPECT_EQ(output.text, OutcomeLine(*printed.outcome) + "\r\n") << "keys in the guide's order";
  EXPECT_FALSE(printed.outcome->computer.empty());
  EXPECT_FALSE(printed.outcome->account.empty());
}

// Every reason code the line may carry is in the guide's table, with its
// verdict, and the table names no other.
TEST_F(CheckGuide, ReasonCodesAreTheTablesRows) {
  const std::string guide = ReadFile(WindowsPathOf(DEPLOYING_GUIDE_PATH));
  for (std::size_t i = 0; i < kReasonCodeCount; ++i) {
    const std::string row = std::string("| `") + kReasonCodes[i].code + "` | " + kReasonCodes[i].verdict + " | ";
    EXPECT_NE(guide.find(row), std::string::npos) << row;
  }
  std::istringstream lines(guide);
  std::size_t rows = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| `", 0) != 0) continue;
    const std::string code = line.substr(3, line.find('`', 3) - 3);
    if (FindReasonCode(code) != nullptr) ++rows;
  }
  EXPECT_EQ(rows, kReasonCodeCount) << "a code twice in the guide's table";
}

}  // namespace
