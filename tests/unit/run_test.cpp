// The whole update run over the test doubles, from a ZEMO workstation ready
// to update: each row changes only what differs from it and states what the
// run leaves (files, registry), what it shows, the command it starts, and in
// which order the guard, the tool and the boxes came.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "workstation.h"

namespace {

using Log = std::vector<std::string>;

FakeFile Stamped(const std::string& stamp, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  return {"[VERSION]\r\nVERSION=" + stamp + "\r\n[RULES]\r\nallow=tcp:" + stamp + "\r\n", attributes};
}

FakeFile Marked(FakeFile file, DWORD attributes) {
  file.attributes = attributes;
  return file;
}

const FakeFile kFolder{"", FILE_ATTRIBUTE_DIRECTORY};

// Installed stamp 1, delivered stamp 2.
const Files kReady = {{Path::Delivery, Configuration(2)}, {Path::Installed, Configuration(1)}};
const Files kUpdated = {{Path::Delivery, Configuration(2)}, {Path::Installed, Configuration(2)}};

// Reading and querying a key, but not changing it: what a user without
// administrative rights gets on a machine-wide key.
constexpr REGSAM kKeyRead = 0x20019u;

void Registered(const std::string& toolCommandLine) {
  Fake().keys[Path::RunKey]["Firewall.exe"] = {REG_SZ, toolCommandLine + '\0'};
}

void Platform(const std::string& identity) { Fake().keys[Path::PlatformKey]["Platform"] = {REG_SZ, identity + '\0'}; }

void Put(const std::string& path, const FakeFile& file) { Fake().files[path] = file; }
void Remove(const std::string& path) { Fake().files.erase(path); }

// A box as "caption: text (type, owner)".
Lines Boxes() {
  Lines lines;
  char type[16];
  for (const FakeMessageBox& box : Fake().boxes) {
    std::snprintf(type, sizeof type, "0x%X", box.type);
    lines.push_back(box.caption + ": " + box.text + " (" + type + (box.owner == nullptr ? ", no owner)" : ", owned)"));
  }
  return lines;
}

std::string Notice(const std::string& text) { return "Information: " + text + " (0x40, no owner)"; }
// The failure display: a stop box owned by the application window, captioned
// with the program's title.
std::string Failure(const std::string& text) { return "Updater: " + text + " (0x10, owned)"; }

const std::string kFinished = Notice("Update Firewall finished");
const std::string kNotRegistered = Notice("PC Configuration Error");
const std::string kInstallFailed =
    "The firewall configuration could not be installed to C:\\APP\\FIREWALL\\instfire.ini";
const std::string kStartFailed = "The firewall tool could not be started: C:\\APP\\FIREWALL\\Firewall.exe";
const std::string kStagingFailed = "The delivered configuration .\\data.vor could not be staged as C:\\data.ini";
// Windows' texts, after the program's sentence.
const std::string kReadOnly = ": The specified file is read only.";
const std::string kNoProgram = ": The system cannot find the file specified.";
const std::string kStarted = "C:\\APP\\FIREWALL\\Firewall.exe in C:\\APP\\FIREWALL\\";

const Log kGuarded = {"guard taken", "guard let go"};
const Log kGuardedThenBox = {"guard taken", "guard let go", "box shown"};
const Log kToolRun = {"guard taken", "guard let go", "tool started", "tool ended"};
const Log kToolRunThenBox = {"guard taken", "guard let go", "tool started", "tool ended", "box shown"};

// What a run leaves; by default that of a run that found nothing to do.
struct Outcome {
  Files files = kReady;
  Lines registryChanges = {};
  Lines boxes = {};
  std::string started = "";  // "command line in folder", or empty when nothing was started
  Log log = kGuarded;
};

const Outcome kUntouched = {.log = {}};
const Outcome kUpdatedQuietly = {.files = kUpdated, .started = kStarted, .log = kToolRun};
const Outcome kUpdatedWithNotice = {
    .files = kUpdated, .boxes = {kFinished}, .started = kStarted, .log = kToolRunThenBox};

// Another run, which holds the guard, has staged its delivery.
const FakeFile kOtherRunsStaging = Configuration(7);
void AnotherRunStages() { Put(Path::Staging, kOtherRunsStaging); }
Files WithOtherRunsStaging(Files files) {
  files[Path::Staging] = kOtherRunsStaging;
  return files;
}
const Outcome kOtherRunLeftAlone = {.files = WithOtherRunsStaging(kReady), .log = {}};

struct RunRow {
  const char* name;
  const char* tail = "";
  void (*differs)() = [] {};  // from the ready workstation
  Outcome outcome;
  friend void PrintTo(const RunRow& row, std::ostream* os) { *os << row.name; }
};

const RunRow kRows[] =
    {
        // Not a ZEMO platform: nothing is touched or shown, in either mode.
        {.name = "NotZemo", .differs = [] { Platform("OTHER"); }, .outcome = kUntouched},
        {.name = "NotZemoQuiet", .tail = "SILENT", .differs = [] { Platform("OTHER"); }, .outcome = kUntouched},
        {.name = "ZemoInLowerCase", .differs = [] { Platform("zemo"); }, .outcome = kUntouched},
        {.name = "ZemoWithTrailingBlank", .differs = [] { Platform("ZEMO "); }, .outcome = kUntouched},
        {.name = "PlatformMissing",
         .differs = [] { Fake().keys.erase(Path::PlatformKey); },
         .outcome = {.registryChanges = {Path::PlatformKey}, .log = {}}},
        // Full access to the machine-wide key refused: no platform to go on with.
        {.name = "PlatformKeyOnlyReadable", .differs = [] { Fake().grantedAccess = kKeyRead; }, .outcome = kUntouched},
        {.name = "PlatformOfWrongType",
         .tail = "SILENT",
         .differs =
             [] {
               Fake().keys[Path::PlatformKey]["Platform"] = {REG_DWORD, std::string("\x05\0\0\0", 4)};
             },
         .outcome = {.boxes = {Failure("Type de donn\xE9"
                                       "es incorrect pour 'Platform'")},
                     .log = {"box shown"}}},

        // The tool not registered: the staging file made and removed, the guard
        // let go before the notice.
        {.name = "ToolNotRegistered",
         .differs = [] { Fake().keys.erase(Path::RunKey); },
         .outcome = {.registryChanges = {Path::RunKey}, .boxes = {kNotRegistered}, .log = kGuardedThenBox}},
        {.name = "ToolNotRegisteredQuiet",
         .tail = "silent",
         .differs = [] { Fake().keys.erase(Path::RunKey); },
         .outcome = {.registryChanges = {Path::RunKey}}},
        {.name = "ToolCommandLineEmpty",
         .differs = [] { Registered(""); },
         .outcome = {.boxes = {kNotRegistered}, .log = kGuardedThenBox}},
        {.name = "ToolNotRegisteredNothingDelivered",
         .differs =
             [] {
               Fake().keys.erase(Path::RunKey);
               Remove(Path::Delivery);
             },
         .outcome = {.files = {{Path::Installed, Configuration(1)}},
                     .registryChanges = {Path::RunKey},
                     .boxes = {kNotRegistered},
                     .log = kGuardedThenBox}},
        // The staging file stays where a failure of the class library's family
        // ends the run.
        {.name = "ToolOfWrongType",
         .tail = "SILENT",
         .differs =
             [] {
               Fake().keys[Path::RunKey]["Firewall.exe"] = {REG_DWORD, std::string("\x05\0\0\0", 4)};
             },
         .outcome = {.files = {{Path::Delivery, Configuration(2)},
                               {Path::Staging, Configuration(2)},
                               {Path::Installed, Configuration(1)}},
                     .boxes = {Failure("Type de donn\xE9"
                                       "es incorrect pour 'Firewall.exe'")},
                     .log = kGuardedThenBox}},

        // Up to date: nothing installed or started, nothing shown.
        {.name = "EqualVersions",
         .differs = [] { Put(Path::Delivery, Configuration(1)); },
         .outcome = {.files = {{Path::Delivery, Configuration(1)}, {Path::Installed, Configuration(1)}}}},
        {.name = "OlderDelivery",
         .differs = [] { Put(Path::Delivery, Stamped("-5")); },
         .outcome = {.files = {{Path::Delivery, Stamped("-5")}, {Path::Installed, Configuration(1)}}}},

        // Updated: the tool started in its folder and awaited, then the notice.
        {.name = "Updated", .outcome = kUpdatedWithNotice},
        {.name = "UpdatedQuiet", .tail = "SILENT", .outcome = kUpdatedQuietly},
        {.name = "UpdatedQuietMixedCase", .tail = "SiLeNt", .outcome = kUpdatedQuietly},
        {.name = "TrailingBlankIsNotQuiet", .tail = "SILENT ", .outcome = kUpdatedWithNotice},
        {.name = "NothingInstalledYet",
         .tail = "SILENT",
         .differs = [] { Remove(Path::Installed); },
         .outcome = kUpdatedQuietly},
        {.name = "NegativeInstalledAgainstNoStamp",
         .tail = "SILENT",
         .differs =
             [] {
               Put(Path::Installed, Stamped("-1"));
               Put(Path::Delivery, {"[RULES]\r\nallow=any\r\n"});
             },
         .outcome = {.files = {{Path::Delivery, {"[RULES]\r\nallow=any\r\n"}},
                               {Path::Installed, {"[RULES]\r\nallow=any\r\n"}}},
                     .started = kStarted,
                     .log = kToolRun}},
        // A read-only delivery copies read-only; the staging file is still removed.
        {.name = "ReadOnlyDelivery",
         .tail = "SILENT",
         .differs = [] { Put(Path::Delivery, Marked(Configuration(2), FILE_ATTRIBUTE_READONLY)); },
         .outcome = {.files = {{Path::Delivery, Marked(Configuration(2), FILE_ATTRIBUTE_READONLY)},
                               {Path::Installed, Configuration(2)}},
                     .started = kStarted,
                     .log = kToolRun}},
        // Only the first character of the command line names the drive, or the
        // one after the quotation mark.
        {.name = "OnlyTheFirstCharacterNamesTheDrive",
         .tail = "SILENT",
         .differs =
             [] {
               Registered("E:\\Other\\Firewall.exe -q");
               Remove(Path::Installed);
               Put("E:\\APP\\FIREWALL\\instfire.ini", Configuration(1));
             },
         .outcome = {.files = {{Path::Delivery, Configuration(2)},
                               {"E:\\APP\\FIREWALL\\instfire.ini", Configuration(2)}},
                     .started = "E:\\Other\\Firewall.exe -q in E:\\APP\\FIREWALL\\",
                     .log = kToolRun}},
        {.name = "QuotedCommandLineTakesTheLetterAfterTheMark",
         .tail = "SILENT",
         .differs =
             [] {
               Registered("\"D:\\APP\\FIREWALL\\Firewall.exe\" -q");
               Remove(Path::Installed);
               Put("D:\\APP\\FIREWALL\\instfire.ini", Configuration(1));
             },
         .outcome = {.files = {{Path::Delivery, Configuration(2)},
                               {"D:\\APP\\FIREWALL\\instfire.ini", Configuration(2)}},
                     .started = "\"D:\\APP\\FIREWALL\\Firewall.exe\" -q in D:\\APP\\FIREWALL\\",
                     .log = kToolRun}},

        // Nothing delivered this run: what sits at the staging path is removed,
        // never installed.
        {.name = "StaleStagingFileWithoutDelivery",
         .differs =
             [] {
               Remove(Path::Delivery);
               Put(Path::Staging, Configuration(9));
             },
         .outcome = {.files = {{Path::Installed, Configuration(1)}}}},
        // A delivery whose very folder is not there (a current directory
        // removed, a share gone) is nothing delivered too.
        {.name = "DeliveryFolderNotThere",
         .differs =
             [] {
               Remove(Path::Delivery);
               Fake().foldersGone = {"."};
             },
         .outcome = {.files = {{Path::Installed, Configuration(1)}}}},
        // C:\data.ini belongs to the run: a leftover with marks, a killed run's
        // or a stranger's, is cleared, replaced and removed.
        {.name = "HiddenStagingFileLeftOver",
         .differs = [] { Put(Path::Staging, Marked(Configuration(9), FILE_ATTRIBUTE_HIDDEN)); },
         .outcome = kUpdatedWithNotice},
        {.name = "ReadOnlyHiddenStagingFileLeftOver",
         .tail = "SILENT",
         .differs =
             [] { Put(Path::Staging, Marked(Configuration(9), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)); },
         .outcome = kUpdatedQuietly},
        // A delivery that is there and cannot be staged is a failure, in quiet
        // mode too, with Windows' reason; nothing is installed.
        {.name = "FolderAtTheStagingPath",
         .tail = "SILENT",
         .differs = [] { Put(Path::Staging, kFolder); },
         .outcome = {.files = {{Path::Delivery, Configuration(2)},
                               {Path::Staging, kFolder},
                               {Path::Installed, Configuration(1)}},
                     .boxes = {Failure(kStagingFailed + ": Access is denied.")},
                     .log = kGuardedThenBox}},
        {.name = "FullDriveCutsTheStagingCopy",
         .tail = "SILENT",
         .differs = [] { Fake().failing["CopyFileA"] = ERROR_DISK_FULL; },
         .outcome = {.files = {{Path::Delivery, Configuration(2)}, {Path::Installed, Configuration(1)}},
                     .boxes = {Failure(kStagingFailed + ": There is not enough space on the disk.")},
                     .log = kGuardedThenBox}},
        {.name = "DeliveryHeldOpenByItsWriter",
         .tail = "SILENT",
         .differs = [] { Fake().failing["CopyFileA"] = ERROR_SHARING_VIOLATION; },
         .outcome = {.files = {{Path::Delivery, Configuration(2)}, {Path::Installed, Configuration(1)}},
                     .boxes = {Failure(
                         kStagingFailed +
                         ": The process cannot access the file because it is being used by another process.")},
                     .log = kGuardedThenBox}},

        // A failed install or start is reported, never announced as finished.
        {.name = "ReadOnlyConfigurationIsNotReplaced",
         .tail = "SILENT",
         .differs = [] { Put(Path::Installed, Marked(Configuration(1), FILE_ATTRIBUTE_READONLY)); },
         .outcome = {.files = {{Path::Delivery, Configuration(2)},
                               {Path::Installed, Marked(Configuration(1), FILE_ATTRIBUTE_READONLY)}},
                     .boxes = {Failure(kInstallFailed + kReadOnly)},
                     .started = kStarted,
                     .log = kToolRunThenBox}},
        {.name = "StartFails",
         .differs = [] { Fake().startFails = true; },
         .outcome = {.files = kUpdated,
                     .boxes = {Failure(kStartFailed + kNoProgram)},
                     .started = kStarted,
                     .log = kGuardedThenBox}},
        {.name = "InstallAndStartFail",
         .differs =
             [] {
               Put(Path::Installed, Marked(Configuration(1), FILE_ATTRIBUTE_READONLY));
               Fake().startFails = true;
             },
         .outcome = {.files = {{Path::Delivery, Configuration(2)},
                               {Path::Installed, Marked(Configuration(1), FILE_ATTRIBUTE_READONLY)}},
                     .boxes = {Failure(kInstallFailed + kReadOnly + "\r\n" + kStartFailed + kNoProgram)},
                     .started = kStarted,
                     .log = kGuardedThenBox}},

        // What a killed run left: put right first, or reported with nothing
        // compared, installed or started.
        {.name = "LoneBackupIsPutBackFirst",
         .tail = "SILENT",
         .differs =
             [] {
               Remove(Path::Installed);
               Put(Path::Backup, Configuration(3));
             },
         .outcome = {.files = {{Path::Delivery, Configuration(2)}, {Path::Installed, Configuration(3)}}}},
        {.name = "FolderWhereTheConfigurationBelongs",
         .tail = "SILENT",
         .differs = [] { Put(Path::Installed, kFolder); },
         .outcome = {.files = {{Path::Delivery, Configuration(2)}, {Path::Installed, kFolder}},
                     .boxes = {Failure(kInstallFailed +
                                       "\r\nA folder is in the way: C:\\APP\\FIREWALL\\instfire.ini.")},
                     .log = kGuardedThenBox}},
        {.name = "BackupThatCannotBePutBack",
         .tail = "SILENT",
         .differs =
             [] {
               Remove(Path::Delivery);
               Remove(Path::Installed);
               Put(Path::Backup, Configuration(1));
               Fake().failing["MoveFileExA"] = ERROR_ACCESS_DENIED;
             },
         .outcome = {.files = {{Path::Backup, Configuration(1)}},
                     .boxes = {Failure(
                         kInstallFailed +
                         "\r\nThe previous configuration could not be put back in place; its only copy is "
                         "C:\\APP\\FIREWALL\\instfire.bak: Access is denied.")},
                     .log = kGuardedThenBox}},

        // The guard: kept by another run past the limit, or failed, the run ends
        // silently, touching nothing, least of all the staging file, which is the
        // other run's; abandoned by a killed run, it is taken.
        {.name = "GuardKeptByAnotherRun",
         .differs = [] { AnotherRunStages(), Fake().guardWait = WAIT_TIMEOUT; },
         .outcome = kOtherRunLeftAlone},
        {.name = "GuardKeptToolNotRegistered",
         .differs =
             [] {
               AnotherRunStages();
               Fake().guardWait = WAIT_TIMEOUT;
               Fake().keys.erase(Path::RunKey);
             },
         .outcome = kOtherRunLeftAlone},
        {.name = "GuardWaitFailed",
         .differs = [] { AnotherRunStages(), Fake().guardWait = WAIT_FAILED; },
         .outcome = kOtherRunLeftAlone},
        {.name = "GuardAbandonedByAKilledRun",
         .tail = "SILENT",
         .differs = [] { Fake().guardWait = WAIT_ABANDONED; },
         .outcome = kUpdatedQuietly},
        {.name = "GuardDescriptorNotMade",
         .differs = [] { AnotherRunStages(), Fake().descriptorFails = true; },
         .outcome = kOtherRunLeftAlone},
        {.name = "GuardRefused",
         .differs = [] { AnotherRunStages(), Fake().guardRefused = true; },
         .outcome = kOtherRunLeftAlone},
};

class Run : public testing::TestWithParam<RunRow> {};

TEST_P(Run, LeavesTheWorkstationAsStated) {
  const RunRow& row = GetParam();
  ArrangeWorkstation(kReady);
  row.differs();
  const Lines registryBefore = RegistryLines();
  int exitCode = -1;
  ASSERT_FALSE(RunOnce(row.tail, &exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Fake().files, row.outcome.files);
  EXPECT_EQ(Changes(registryBefore, RegistryLines()), row.outcome.registryChanges);
  EXPECT_EQ(Boxes(), row.outcome.boxes);
  EXPECT_EQ(Fake().eventLog, row.outcome.log);
  const bool started = !Fake().startedCommandLine.empty();
  EXPECT_EQ(started ? Fake().startedCommandLine + " in " + Fake().startedDirectory : "", row.outcome.started);
  // A notice tells of a run that is over: the staging file is gone by then.
  for (const FakeMessageBox& box : Fake().boxes) {
    if (box.owner == nullptr) {
      EXPECT_EQ(std::count(box.filesThen.begin(), box.filesThen.end(), Path::Staging), 0) << box.text;
    }
  }
  EXPECT_EQ(Fake().openObjects, 0) << "a handle or descriptor left open";
  EXPECT_EQ(Fake().changedWithoutGuard, Lines{}) << "changed while another run could stage or install";
}

INSTANTIATE_TEST_SUITE_P(FromAReadyWorkstation, Run, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<RunRow>& info) { return std::string(info.param.name); });

// The guard every run on the workstation meets, whichever session it runs
// in: in the global namespace, waited on for two minutes at most, and made
// with a descriptor that lets every user wait on it and release it, asking
// only for those rights.
TEST(RunGuard, IsTheOneGuardOfTheWorkstation) {
  ArrangeWorkstation(kReady);
  ASSERT_FALSE(RunOnce("SILENT"));
  EXPECT_EQ(Fake().guardName, "Global\\ZemoFirewallUpdater");
  EXPECT_EQ(Fake().guardLimit, 120000u);
  EXPECT_EQ(Fake().guardDescriptor, "D:(A;;0x00100001;;;WD)");
  EXPECT_EQ(Fake().guardAccess, static_cast<DWORD>(SYNCHRONIZE | MUTEX_MODIFY_STATE));
}

// Whichever allocation of a run fails, the run ends in the failure display
// with the class library's text, the guard let go, the configuration whole
// and nothing left open.
TEST(RunMemory, AnyFailedAllocationEndsInTheFailureDisplay) {
  ArrangeWorkstation(kReady);
  const int allocations = AllocationsOfARun("SILENT");
  ASSERT_GT(allocations, 0);
  for (int n = 1; n <= allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations));
    ArrangeWorkstation(kReady);
    EXPECT_EQ(RunFailingAllocation("SILENT", n), 0);
    EXPECT_EQ(Boxes(), Lines{Failure("M\xE9moire insuffisante.")});
    const Log& log = Fake().eventLog;
    EXPECT_EQ(std::count(log.begin(), log.end(), "guard taken"), std::count(log.begin(), log.end(), "guard let go"));
    const int installed = VersionOf(Fake().files[Path::Installed]);
    EXPECT_TRUE(installed == 1 || installed == 2) << installed;
    EXPECT_EQ(Fake().openObjects, 0);
  }
}

}  // namespace
