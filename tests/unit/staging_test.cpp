// The file and process operations over the modelled files and processes:
// what each leaves, the start-up record, and the handles.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "update/staging.h"
#include "workstation.h"

namespace {

const FakeFile kDelivered{"[VERSION]\r\nVERSION=2\r\n"};
const FakeFile kStale{"[VERSION]\r\nVERSION=9\r\n"};

FakeFile Marked(FakeFile file, DWORD attributes) {
  file.attributes = attributes;
  return file;
}

struct FileCase {
  const char* name;
  Files before;
  std::function<DWORD()> operation;  // Windows' error, ERROR_SUCCESS when it went through
  DWORD result = ERROR_SUCCESS;
  Files after;
  friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

const FileCase kFileOperations[] = {
    {.name = "CopyReplacesTheTarget",
     .before = {{".\\data.vor", kDelivered}, {"C:\\data.ini", kStale}},
     .operation = [] { return CopyReplacing(".\\data.vor", "C:\\data.ini").error; },
     .after = {{".\\data.vor", kDelivered}, {"C:\\data.ini", kDelivered}}},
    {.name = "CopyOfNothingIsRefused",
     .before = {{"C:\\data.ini", kStale}},
     .operation = [] { return CopyReplacing(".\\data.vor", "C:\\data.ini").error; },
     .result = ERROR_FILE_NOT_FOUND,
     .after = {{"C:\\data.ini", kStale}}},
    {.name = "CopyTakesThePathsAsGiven",
     .before = {{" %TEMP%\\a b.vor ", kDelivered}},
     .operation = [] { return CopyReplacing(" %TEMP%\\a b.vor ", "\"C:\\x.ini\"").error; },
     .after = {{" %TEMP%\\a b.vor ", kDelivered}, {"\"C:\\x.ini\"", kDelivered}}},
    // A read-only delivery copies read-only; the reset lets the run delete it.
    {.name = "AttributesResetToNormal",
     .before = {{"C:\\data.ini", Marked(kDelivered, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)}},
     .operation =
         [] {
           ResetAttributes("C:\\data.ini");
           return DWORD{ERROR_SUCCESS};
         },
     .after = {{"C:\\data.ini", kDelivered}}},
    {.name = "StagingFileDeleted",
     .before = {{"C:\\data.ini", kDelivered}, {".\\data.vor", kDelivered}},
     .operation =
         [] {
           DeleteStagingFile("C:\\data.ini");
           return DWORD{ERROR_SUCCESS};
         },
     .after = {{".\\data.vor", kDelivered}}},
};

class FileOperation : public testing::TestWithParam<FileCase> {};

TEST_P(FileOperation, LeavesTheFilesAsStated) {
  ResetFake();
  Fake().modelFiles = true;
  Fake().files = GetParam().before;
  EXPECT_EQ(GetParam().operation(), GetParam().result);
  EXPECT_EQ(Fake().files, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Operations, FileOperation, testing::ValuesIn(kFileOperations),
                         [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

class Start : public testing::Test {
 protected:
  void SetUp() override { ResetFake(); }
  const AnsiString commandLine{"\"C:\\Program Files\\FW\\Firewall.exe\" -q %TEMP%"};
  const AnsiString directory{"E:\\APP\\FIREWALL\\"};
};

// The command line and the tool directory as given, the tool's own window
// settings, a wait with no time limit, and both handles closed.
TEST_F(Start, RunsTheToolInItsFolderUntilItEnds) {
  EXPECT_TRUE(RunAndWait(commandLine, directory));
  EXPECT_EQ(Fake().startedCommandLine, commandLine.str());
  EXPECT_EQ(Fake().startedDirectory, directory.str());
  EXPECT_EQ(Fake().eventLog, (std::vector<std::string>{"tool started", "tool ended"}));
  EXPECT_EQ(Fake().openObjects, 0);
  // No flag selects a window setting or standard handles of the record.
  const STARTUPINFOA& record = Fake().startedWith;
  EXPECT_TRUE(record.cb == sizeof record && record.dwFlags == 0 && record.lpDesktop == nullptr &&
              record.lpTitle == nullptr);
  EXPECT_TRUE(Fake().processRecordZeroOnEntry);
}

// CreateProcessA may work in the buffer it gets; the caller's command line
// stays as it was.
TEST_F(Start, WorksInACopyOfTheCommandLine) {
  Fake().overwriteCommandLine = true;
  RunAndWait(commandLine, directory);
  EXPECT_EQ(Fake().startedCommandLine, commandLine.str());
  EXPECT_EQ(commandLine.str(), "\"C:\\Program Files\\FW\\Firewall.exe\" -q %TEMP%");
}

TEST_F(Start, ThatFailsReturnsAtOnceWithNothingToClose) {
  Fake().startFails = true;
  EXPECT_EQ(RunAndWait(commandLine, directory).error, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(Fake().eventLog.empty());
  EXPECT_EQ(Fake().openObjects, 0);
}

}  // namespace
