// Installing the delivered configuration whole or not at all, over a modelled
// file system: each step failing in turn, with what Windows leaves after each
// documented failure, must leave the old configuration byte for byte (or the
// delivered one whole), no work file, and a result that says which.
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

struct InstallCase {
  const char* name;
  Files before;                          // besides the staging file
  std::map<std::string, DWORD> failing;  // Win32 call -> the error it fails with
  bool installed;                        // the result
  Files after;                           // besides the staging file, which the install leaves
  friend void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.name; }
};

const InstallCase kCases[] = {
    {"Replaced", {{kInstalled, kOld}}, {}, true, {{kInstalled, kDelivered}}},
    {"NothingInstalledYet", {}, {}, true, {{kInstalled, kDelivered}}},
    // A hidden configuration is replaced and stays hidden; a read-only one is
    // frozen by its admin and left alone.
    {"HiddenStaysHidden",
     {{kInstalled, With(kOld, FILE_ATTRIBUTE_HIDDEN)}},
     {},
     true,
     {{kInstalled, With(kDelivered, FILE_ATTRIBUTE_HIDDEN)}}},
    {"ReadOnlyIsRefused",
     {{kInstalled, With(kOld, FILE_ATTRIBUTE_READONLY)}},
     {},
     false,
     {{kInstalled, With(kOld, FILE_ATTRIBUTE_READONLY)}}},
    // A full drive cuts the copy to the work file short.
    {"CopyToWorkFileFails", {{kInstalled, kOld}}, {{"CopyFileA", ERROR_DISK_FULL}}, false, {{kInstalled, kOld}}},
    {"CopyFailsWithNothingInstalled", {}, {{"CopyFileA", ERROR_DISK_FULL}}, false, {}},
    {"WorkFileCannotBeOpenedToFlush",
     {{kInstalled, kOld}},
     {{"CreateFileA", ERROR_SHARING_VIOLATION}},
     false,
     {{kInstalled, kOld}}},
    {"FlushFails", {{kInstalled, kOld}}, {{"FlushFileBuffers", ERROR_DISK_FULL}}, false, {{kInstalled, kOld}}},
    // The tool holds its configuration open, shared with nobody.
    {"ReplacementRefused",
     {{kInstalled, kOld}},
     {{"ReplaceFileA", ERROR_SHARING_VIOLATION}},
     false,
     {{kInstalled, kOld}}},
    {"ReplacementNotMoved",
     {{kInstalled, kOld}},
     {{"ReplaceFileA", ERROR_UNABLE_TO_MOVE_REPLACEMENT}},
     false,
     {{kInstalled, kOld}}},
    // The old configuration went to the backup name: it comes back.
    {"ReplacementNotMovedOldMovedAside",
     {{kInstalled, kOld}},
     {{"ReplaceFileA", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2}},
     false,
     {{kInstalled, kOld}}},
    // ... unless it cannot: then the backup is the one copy and stays.
    {"OldMovedAsideAndCannotComeBack",
     {{kInstalled, kOld}},
     {{"ReplaceFileA", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2}, {"MoveFileExA", ERROR_ACCESS_DENIED}},
     false,
     {{kBackup, kOld}}},
    {"MoveIntoPlaceFails", {}, {{"MoveFileExA", ERROR_ACCESS_DENIED}}, false, {}},
    // What a killed run left is never installed as it stands, whatever its marks.
    {"LeftoverWorkFileOverwritten", {{kInstalled, kOld}, {kWork, kLeftover}}, {}, true, {{kInstalled, kDelivered}}},
    {"ReadOnlyLeftoverWorkFileOverwritten",
     {{kInstalled, kOld}, {kWork, With(kLeftover, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)}},
     {},
     true,
     {{kInstalled, kDelivered}}},
    {"LeftoverWorkFileNotInstalledWhenTheCopyFails",
     {{kInstalled, kOld}, {kWork, kLeftover}},
     {{"CopyFileA", ERROR_DISK_FULL}},
     false,
     {{kInstalled, kOld}}},
    {"LeftoverBackupBesideAWholeConfigurationGoes",
     {{kInstalled, kOld}, {kBackup, With(kLeftover, FILE_ATTRIBUTE_READONLY)}},
     {},
     true,
     {{kInstalled, kDelivered}}},
    // Where the configuration is missing, a backup may be the only copy of it:
    // it goes only once a whole configuration is in place.
    {"BackupKeptWhileTheOnlyCopy", {{kBackup, kOld}}, {{"CopyFileA", ERROR_DISK_FULL}}, false, {{kBackup, kOld}}},
    {"BackupGoesOnceInstalled", {{kBackup, kOld}}, {}, true, {{kInstalled, kDelivered}}},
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

  EXPECT_EQ(InstallWhole(kStaging, kInstalled, kWork, kBackup), c.installed);

  Files expected = c.after;
  expected[kStaging] = kDelivered;
  EXPECT_EQ(Fake().files, expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, Install, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<InstallCase>& info) { return std::string(info.param.name); });

// The work file is written, flushed and put in place with the A-forms and
// the arguments that keep the configuration's rights and marks: ReplaceFileA
// with a backup name and no flags that would ignore a failed merge.
TEST(InstallCalls, CopyFlushReplaceThenTidy) {
  ResetFake();
  Fake().modelFiles = true;
  Fake().files = {{kStaging, kDelivered}, {kInstalled, kOld}};
  ASSERT_TRUE(InstallWhole(kStaging, kInstalled, kWork, kBackup));
  EXPECT_EQ(Fake().fileCalls, (std::vector<std::string>{
                                  "GetFileAttributesA E:\\APP\\FIREWALL\\instfire.ini",
                                  "SetFileAttributesA E:\\APP\\FIREWALL\\instfire.new 128",
                                  "DeleteFileA E:\\APP\\FIREWALL\\instfire.new",
                                  "SetFileAttributesA E:\\APP\\FIREWALL\\instfire.bak 128",
                                  "DeleteFileA E:\\APP\\FIREWALL\\instfire.bak",
                                  "CopyFileA C:\\data.ini E:\\APP\\FIREWALL\\instfire.new 0",
                                  "CreateFileA E:\\APP\\FIREWALL\\instfire.new 0x40000000 0 NULL 3 0x80 NULL",
                                  "FlushFileBuffers 768",
                                  "CloseHandle 768",
                                  "ReplaceFileA E:\\APP\\FIREWALL\\instfire.ini E:\\APP\\FIREWALL\\instfire.new "
                                  "E:\\APP\\FIREWALL\\instfire.bak 0 NULL NULL",
                                  "SetFileAttributesA E:\\APP\\FIREWALL\\instfire.new 128",
                                  "DeleteFileA E:\\APP\\FIREWALL\\instfire.new",
                                  "SetFileAttributesA E:\\APP\\FIREWALL\\instfire.bak 128",
                                  "DeleteFileA E:\\APP\\FIREWALL\\instfire.bak",
                              }));
}

// With nothing installed there are no rights to keep: a move that never
// replaces a configuration that appeared meanwhile, written through.
TEST(InstallCalls, FirstInstallMovesWithoutReplacing) {
  ResetFake();
  Fake().modelFiles = true;
  Fake().files = {{kStaging, kDelivered}};
  ASSERT_TRUE(InstallWhole(kStaging, kInstalled, kWork, kBackup));
  const auto& calls = Fake().fileCalls;
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "MoveFileExA E:\\APP\\FIREWALL\\instfire.new E:\\APP\\FIREWALL\\instfire.ini 0x8"),
            calls.end());
}

}  // namespace
