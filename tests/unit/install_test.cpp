// Installing the delivered configuration whole or not at all, over a modelled
// file system: each step failing in turn, with what Windows leaves after each
// documented failure, must leave the old configuration byte for byte (or the
// delivered one whole), no work file, and a result that says which.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fake_win32.h"
#include "update/install.h"

namespace {

const char* const kStaging = "C:\\data.ini";
const char* const kInstalled = "E:\\APP\\FIREWALL\\instfire.ini";
const char* const kWork = "E:\\APP\\FIREWALL\\instfire.new";
const char* const kBackup = "E:\\APP\\FIREWALL\\instfire.bak";

const FakeFile kDelivered{"[VERSION]\r\nVERSION=4\r\n[RULES]\r\nallow=tcp:443\r\nallow=tcp:22\r\n"};
const FakeFile kOld{"[VERSION]\r\nVERSION=3\r\n[RULES]\r\nallow=tcp:80\r\n"};
const FakeFile kLeftover{"[VERSION]\r\nVERSION=99\r\n[RULES]\r\nallow=any\r\n"};

FakeFile With(FakeFile file, DWORD attributes) {
  file.attributes = attributes;
  return file;
}

using Files = std::map<std::string, FakeFile>;

// The tool folder a row starts from and the one a whole install leaves.
const Files kOldInPlace = {{kInstalled, kOld}};
const Files kDeliveredInPlace = {{kInstalled, kDelivered}};

// A row names only what differs from the old configuration in place and the
// delivery installed over it.
struct InstallCase {
  const char* name;
  Files before = kOldInPlace;                 // besides the staging file
  std::map<std::string, DWORD> failing = {};  // Win32 call -> the error it fails with
  DWORD error = ERROR_SUCCESS;                // or the error the run names
  Files after = kDeliveredInPlace;            // besides the staging file, which the install leaves
  friend void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.name; }
};

const InstallCase kCases[] = {
    {.name = "Replaced"},
    {.name = "NothingInstalledYet", .before = {}},
    // A hidden configuration is replaced and stays hidden; a read-only one is
    // frozen by its admin and left alone.
    {.name = "HiddenStaysHidden",
     .before = {{kInstalled, With(kOld, FILE_ATTRIBUTE_HIDDEN)}},
     .after = {{kInstalled, With(kDelivered, FILE_ATTRIBUTE_HIDDEN)}}},
    {.name = "ReadOnlyIsRefused",
     .before = {{kInstalled, With(kOld, FILE_ATTRIBUTE_READONLY)}},
     .error = ERROR_FILE_READ_ONLY,
     .after = {{kInstalled, With(kOld, FILE_ATTRIBUTE_READONLY)}}},
    // A full drive cuts the copy to the work file short.
    {.name = "CopyToWorkFileFails",
     .failing = {{"CopyFileA", ERROR_DISK_FULL}},
     .error = ERROR_DISK_FULL,
     .after = kOldInPlace},
    {.name = "CopyFailsWithNothingInstalled",
     .before = {},
     .failing = {{"CopyFileA", ERROR_DISK_FULL}},
     .error = ERROR_DISK_FULL,
     .after = {}},
    {.name = "WorkFileCannotBeOpenedToFlush",
     .failing = {{"CreateFileA", ERROR_SHARING_VIOLATION}},
     .error = ERROR_SHARING_VIOLATION,
     .after = kOldInPlace},
    {.name = "FlushFails",
     .failing = {{"FlushFileBuffers", ERROR_DISK_FULL}},
     .error = ERROR_DISK_FULL,
     .after = kOldInPlace},
    // The tool holds its configuration open, shared with nobody.
    {.name = "ReplacementRefused",
     .failing = {{"ReplaceFileA", ERROR_SHARING_VIOLATION}},
     .error = ERROR_SHARING_VIOLATION,
     .after = kOldInPlace},
    {.name = "ReplacementNotMoved",
     .failing = {{"ReplaceFileA", ERROR_UNABLE_TO_MOVE_REPLACEMENT}},
     .error = ERROR_UNABLE_TO_MOVE_REPLACEMENT,
     .after = kOldInPlace},
    // The old configuration went to the backup name: it comes back.
    {.name = "ReplacementNotMovedOldMovedAside",
     .failing = {{"ReplaceFileA", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2}},
     .error = ERROR_UNABLE_TO_MOVE_REPLACEMENT_2,
     .after = kOldInPlace},
    // ... unless it cannot: then the backup is the one copy and stays.
    {.name = "OldMovedAsideAndCannotComeBack",
     .failing = {{"ReplaceFileA", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2}, {"MoveFileExA", ERROR_ACCESS_DENIED}},
     .error = ERROR_UNABLE_TO_MOVE_REPLACEMENT_2,
     .after = {{kBackup, kOld}}},
    {.name = "MoveIntoPlaceFails",
     .before = {},
     .failing = {{"MoveFileExA", ERROR_ACCESS_DENIED}},
     .error = ERROR_ACCESS_DENIED,
     .after = {}},
    // What a killed run left is never installed as it stands, whatever its marks.
    {.name = "LeftoverWorkFileOverwritten", .before = {{kInstalled, kOld}, {kWork, kLeftover}}},
    {.name = "ReadOnlyLeftoverWorkFileOverwritten",
     .before = {{kInstalled, kOld}, {kWork, With(kLeftover, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)}}},
    {.name = "LeftoverWorkFileNotInstalledWhenTheCopyFails",
     .before = {{kInstalled, kOld}, {kWork, kLeftover}},
     .failing = {{"CopyFileA", ERROR_DISK_FULL}},
     .error = ERROR_DISK_FULL,
     .after = kOldInPlace},
    {.name = "LeftoverBackupBesideAWholeConfigurationGoes",
     .before = {{kInstalled, kOld}, {kBackup, With(kLeftover, FILE_ATTRIBUTE_READONLY)}}},
    // Where the configuration is missing, a backup may be the only copy of it:
    // it goes only once a whole configuration is in place.
    {.name = "BackupKeptWhileTheOnlyCopy",
     .before = {{kBackup, kOld}},
     .failing = {{"CopyFileA", ERROR_DISK_FULL}},
     .error = ERROR_DISK_FULL,
     .after = {{kBackup, kOld}}},
    {.name = "BackupGoesOnceInstalled", .before = {{kBackup, kOld}}},
    // A read-only configuration is refused without a copy, and a leftover
    // work file still does not outlive the call.
    {.name = "ReadOnlyWithLeftoverWorkFile",
     .before = {{kInstalled, With(kOld, FILE_ATTRIBUTE_READONLY)}, {kWork, kLeftover}},
     .error = ERROR_FILE_READ_ONLY,
     .after = {{kInstalled, With(kOld, FILE_ATTRIBUTE_READONLY)}}},
    {.name = "FolderWhereTheConfigurationBelongs",
     .before = {{kInstalled, With(FakeFile{}, FILE_ATTRIBUTE_DIRECTORY)}},
     .error = ERROR_ACCESS_DENIED,
     .after = {{kInstalled, With(FakeFile{}, FILE_ATTRIBUTE_DIRECTORY)}}},
};

class Install : public testing::TestWithParam<InstallCase> {
 protected:
  void SetUp() override {
    ResetFake();
    Fake().modelFiles = true;
  }
};

TEST_P(Install, LeavesTheOldConfigurationOrTheNewOneWhole) {
  const InstallCase& c = GetParam();
  Fake().files = c.before;
  Fake().files[kStaging] = kDelivered;
  Fake().failing = c.failing;

  EXPECT_EQ(InstallWhole(kStaging, kInstalled, kWork, kBackup).error, c.error);

  Files expected = c.after;
  expected[kStaging] = kDelivered;
  EXPECT_EQ(Fake().files, expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, Install, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<InstallCase>& info) { return std::string(info.param.name); });

// Checks that calls holds each of steps in that order, other calls between
// them allowed. A step is a call as the doubles record it, or its first words:
// the function and as many of its arguments as the promise is about.
bool IsStep(const std::string& call, const std::string& step) {
  return call.compare(0, step.size(), step) == 0 && (call.size() == step.size() || call[step.size()] == ' ');
}
std::string Listed(const std::vector<std::string>& calls) {
  std::string list;
  for (const std::string& call : calls) list += "\n  " + call;
  return list;
}
void ExpectInOrder(const std::vector<std::string>& calls, const std::vector<std::string>& steps) {
  auto from = calls.begin();
  for (const std::string& step : steps) {
    from = std::find_if(from, calls.end(), [&](const std::string& call) { return IsStep(call, step); });
    if (from == calls.end()) {
      ADD_FAILURE() << "no " << step << " where expected among the calls:" << Listed(calls);
      return;
    }
    ++from;
  }
}
// Checks that calls holds none of the steps.
void ExpectNoneOf(const std::vector<std::string>& calls, const std::vector<std::string>& steps) {
  for (const std::string& step : steps) {
    for (const std::string& call : calls) {
      if (IsStep(call, step)) ADD_FAILURE() << "called " << call << " among:" << Listed(calls);
    }
  }
}

// The step checks fail where they should: a step missing, out of order, or
// only the start of a word of the call.
TEST(StepChecks, FailOnAMissingOrLateStepOrAForbiddenCall) {
  const std::vector<std::string> calls = {"CopyFileA a b 0", "FlushFileBuffers 768", "MoveFileExA b c 0x8"};
  ExpectInOrder(calls, {"CopyFileA a b 0", "MoveFileExA b c 0x8"});
  ExpectNoneOf(calls, {"ReplaceFileA", "CopyFile"});
  EXPECT_NONFATAL_FAILURE(ExpectInOrder(calls, {"MoveFileExA", "FlushFileBuffers"}), "no FlushFileBuffers");
  EXPECT_NONFATAL_FAILURE(ExpectInOrder(calls, {"MoveFileExA b c 0x"}), "no MoveFileExA b c 0x ");
  EXPECT_NONFATAL_FAILURE(ExpectNoneOf(calls, {"FlushFileBuffers"}), "called FlushFileBuffers 768");
}

// A backup a killed run left beside a whole configuration goes first, so
// that the backup name holds only the configuration this install replaces;
// the work file is written and flushed, then put in place with the A-forms
// and the arguments that keep the configuration's rights and marks:
// ReplaceFileA with a backup name and no flags that would ignore a failed
// merge.
TEST(InstallCalls, CopyFlushThenReplaceWithABackupName) {
  ResetFake();
  Fake().modelFiles = true;
  Fake().files = {{kStaging, kDelivered}, {kInstalled, kOld}, {kBackup, kLeftover}};
  ASSERT_TRUE(InstallWhole(kStaging, kInstalled, kWork, kBackup));
  ExpectInOrder(Fake().fileCalls, {
                                      "DeleteFileA E:\\APP\\FIREWALL\\instfire.bak",
                                      "CopyFileA C:\\data.ini E:\\APP\\FIREWALL\\instfire.new 0",
                                      "CreateFileA E:\\APP\\FIREWALL\\instfire.new 0x40000000",
                                      "FlushFileBuffers",
                                      "ReplaceFileA E:\\APP\\FIREWALL\\instfire.ini E:\\APP\\FIREWALL\\instfire.new "
                                      "E:\\APP\\FIREWALL\\instfire.bak 0 NULL NULL",
                                  });
}

// With nothing installed there are no rights to keep: a move that never
// replaces a configuration that appeared meanwhile, written through.
TEST(InstallCalls, FirstInstallMovesWithoutReplacing) {
  ResetFake();
  Fake().modelFiles = true;
  Fake().files = {{kStaging, kDelivered}};
  ASSERT_TRUE(InstallWhole(kStaging, kInstalled, kWork, kBackup));
  ExpectInOrder(Fake().fileCalls, {
                                      "FlushFileBuffers",
                                      "MoveFileExA E:\\APP\\FIREWALL\\instfire.new E:\\APP\\FIREWALL\\instfire.ini 0x8",
                                  });
}

// The old configuration, moved aside by a replacement that stopped half-way,
// goes back written through: a power cut right after must not undo it.
TEST(InstallCalls, HalfWayReplacementPutsTheOldOneBackWrittenThrough) {
  ResetFake();
  Fake().modelFiles = true;
  Fake().files = {{kStaging, kDelivered}, {kInstalled, kOld}};
  Fake().failing = {{"ReplaceFileA", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2}};
  ASSERT_FALSE(InstallWhole(kStaging, kInstalled, kWork, kBackup));
  ExpectInOrder(Fake().fileCalls, {
                                      "ReplaceFileA E:\\APP\\FIREWALL\\instfire.ini E:\\APP\\FIREWALL\\instfire.new "
                                      "E:\\APP\\FIREWALL\\instfire.bak 0 NULL NULL",
                                      "MoveFileExA E:\\APP\\FIREWALL\\instfire.bak E:\\APP\\FIREWALL\\instfire.ini 0x8",
                                  });
}

// A configuration an admin froze: no copy and no replacement are even tried
// (what a killed run left under the work name goes all the same: the table's
// ReadOnlyWithLeftoverWorkFile).
TEST(InstallCalls, ReadOnlyMakesNoCopyAndNoReplacement) {
  ResetFake();
  Fake().modelFiles = true;
  Fake().files = {{kStaging, kDelivered}, {kInstalled, With(kOld, FILE_ATTRIBUTE_READONLY)}, {kWork, kLeftover}};
  ASSERT_FALSE(InstallWhole(kStaging, kInstalled, kWork, kBackup));
  ExpectNoneOf(Fake().fileCalls, {"CopyFileA", "ReplaceFileA", "MoveFileExA"});
}

// What an interrupted install left beside the configuration, settled before
// the run reads the installed version.
struct SettleCase {
  const char* name;
  Files before;
  std::map<std::string, DWORD> failing = {};
  Settled::Outcome outcome = Settled::Clear;
  const char* path = "";  // named by the outcome; empty when clear
  Files after;
  friend void PrintTo(const SettleCase& c, std::ostream* os) { *os << c.name; }
};

const FakeFile kFolder = With(FakeFile{}, FILE_ATTRIBUTE_DIRECTORY);

const SettleCase kSettleCases[] = {
    {.name = "NothingOfOurs", .before = kOldInPlace, .after = kOldInPlace},
    {.name = "NothingAtAll", .before = {}, .after = {}},
    // Killed between the two renames of the replacement.
    {.name = "OldMovedAsideNewBesideIt", .before = {{kBackup, kOld}, {kWork, kDelivered}}, .after = kOldInPlace},
    {.name = "LoneBackup",
     .before = {{kBackup, With(kOld, FILE_ATTRIBUTE_HIDDEN)}},
     .after = {{kInstalled, With(kOld, FILE_ATTRIBUTE_HIDDEN)}}},
    // Killed once the new one was in place, or before the replacement.
    {.name = "BackupBesideTheNewOne",
     .before = {{kInstalled, kDelivered}, {kBackup, kOld}},
     .after = kDeliveredInPlace},
    {.name = "ReadOnlyBackupBesideTheNewOne",
     .before = {{kInstalled, kDelivered}, {kBackup, With(kOld, FILE_ATTRIBUTE_READONLY)}},
     .after = kDeliveredInPlace},
    {.name = "WorkFileBesideTheOldOne", .before = {{kInstalled, kOld}, {kWork, kDelivered}}, .after = kOldInPlace},
    {.name = "LoneWorkFile", .before = {{kWork, With(kDelivered, FILE_ATTRIBUTE_READONLY)}}, .after = {}},
    // The backup is the one copy and cannot go back: it stays, and says so.
    {.name = "BackupThatCannotGoBack",
     .before = {{kBackup, kOld}, {kWork, kDelivered}},
     .failing = {{"MoveFileExA", ERROR_ACCESS_DENIED}},
     .outcome = Settled::BackupKept,
     .path = kBackup,
     .after = {{kBackup, kOld}}},
    // A folder under any of the three names is never moved, whatever else is there.
    {.name = "FolderUnderTheConfigurationsName",
     .before = {{kInstalled, kFolder}, {kBackup, kOld}},
     .outcome = Settled::FolderInTheWay,
     .path = kInstalled,
     .after = {{kInstalled, kFolder}, {kBackup, kOld}}},
    {.name = "FolderUnderTheWorkName",
     .before = {{kInstalled, kOld}, {kWork, kFolder}},
     .outcome = Settled::FolderInTheWay,
     .path = kWork,
     .after = {{kInstalled, kOld}, {kWork, kFolder}}},
    {.name = "FolderUnderTheBackupName",
     .before = {{kInstalled, kOld}, {kBackup, kFolder}},
     .outcome = Settled::FolderInTheWay,
     .path = kBackup,
     .after = {{kInstalled, kOld}, {kBackup, kFolder}}},
};

class Settle : public testing::TestWithParam<SettleCase> {
 protected:
  void SetUp() override {
    ResetFake();
    Fake().modelFiles = true;
  }
};

TEST_P(Settle, LeavesTheConfigurationInPlaceAndNothingBesideIt) {
  const SettleCase& c = GetParam();
  Fake().files = c.before;
  Fake().failing = c.failing;
  const Settled settled = SettleInterruptedInstall(kInstalled, kWork, kBackup);
  EXPECT_EQ(settled.outcome, c.outcome);
  EXPECT_EQ(settled.path.str(), c.path);
  EXPECT_EQ(Fake().files, c.after);
}

INSTANTIATE_TEST_SUITE_P(Leftovers, Settle, testing::ValuesIn(kSettleCases),
                         [](const testing::TestParamInfo<SettleCase>& info) { return std::string(info.param.name); });

// A folder that holds nothing of ours is only looked at: the run's calls
// are those it made before, and three reads.
TEST(SettleCalls, OnlyLooksWhereNothingWasLeft) {
  ResetFake();
  Fake().modelFiles = true;
  Fake().files = {{kInstalled, kOld}};
  SettleInterruptedInstall(kInstalled, kWork, kBackup);
  EXPECT_EQ(Fake().fileCalls, (std::vector<std::string>{
                                  "GetFileAttributesA E:\\APP\\FIREWALL\\instfire.ini",
                                  "GetFileAttributesA E:\\APP\\FIREWALL\\instfire.new",
                                  "GetFileAttributesA E:\\APP\\FIREWALL\\instfire.bak",
                              }));
}

// The old configuration goes back written through, and never over a file
// that appeared under its name meanwhile.
TEST(SettleCalls, PutsTheBackupBackWrittenThroughWithoutReplacing) {
  ResetFake();
  Fake().modelFiles = true;
  Fake().files = {{kBackup, kOld}};
  SettleInterruptedInstall(kInstalled, kWork, kBackup);
  EXPECT_EQ(Fake().fileCalls.back(), "MoveFileExA E:\\APP\\FIREWALL\\instfire.bak E:\\APP\\FIREWALL\\instfire.ini 0x8");
}

}  // namespace
