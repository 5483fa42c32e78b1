// The file and process operations over recorded Win32 calls: each one's call
// and arguments, the start and process records, and the handles.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_win32.h"
#include "update/staging.h"

namespace {

struct FileCase {
  const char* name;
  std::function<void()> operation;
  std::vector<std::string> calls;
  friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

const FileCase kFileOperations[] = {
    {"StagingCopy", [] { CopyReplacing(".\\data.vor", "C:\\data.ini"); }, {"CopyFileA .\\data.vor C:\\data.ini 0"}},
    {"CopyAcrossDrives",
     [] { CopyReplacing("C:\\data.ini", "E:\\APP\\FIREWALL\\instfire.ini"); },
     {"CopyFileA C:\\data.ini E:\\APP\\FIREWALL\\instfire.ini 0"}},
    {"CopyPathsUntouched",
     [] { CopyReplacing(" %TEMP%\\a b.vor ", "\"C:\\x.ini\""); },
     {"CopyFileA  %TEMP%\\a b.vor  \"C:\\x.ini\" 0"}},
    {"AttributeReset", [] { ResetAttributes("C:\\data.ini"); }, {"SetFileAttributesA C:\\data.ini 128"}},
    {"StagingDelete", [] { DeleteStagingFile("C:\\data.ini"); }, {"DeleteFileA C:\\data.ini"}},
};

std::string FileName(const testing::TestParamInfo<FileCase>& info) { return info.param.name; }

class FileOperation : public testing::TestWithParam<FileCase> {
 protected:
  void SetUp() override { ResetFake(); }
};

TEST_P(FileOperation, IsOneCallWithThePathsAsGiven) {
  GetParam().operation();
  EXPECT_EQ(Fake().fileCalls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Operations, FileOperation, testing::ValuesIn(kFileOperations), FileName);

TEST(Copy, ReportsWhetherTheCopyWasMade) {
  ResetFake();
  EXPECT_TRUE(CopyReplacing("C:\\data.ini", "E:\\APP\\FIREWALL\\instfire.ini"));
  Fake().copyFails = true;
  EXPECT_FALSE(CopyReplacing("C:\\data.ini", "E:\\APP\\FIREWALL\\instfire.ini"));
}

class Start : public testing::Test {
 protected:
  void SetUp() override { ResetFake(); }
  const AnsiString commandLine{"\"C:\\Program Files\\FW\\Firewall.exe\" -q %TEMP%"};
  const AnsiString directory{"E:\\APP\\FIREWALL\\"};
};

// No application name, the command line itself, no security attributes, no
// inheritance, flags 0, the updater's environment, the tool directory with its
// backslash; then an unbounded wait on the process, and both handles closed,
// the process first.
TEST_F(Start, StartsAwaitsAndClosesBothHandles) {
  EXPECT_TRUE(RunAndWait(commandLine, directory));
  EXPECT_EQ(Fake().fileCalls,
            (std::vector<std::string>{"CreateProcessA (null) " + commandLine.str() + " 000 0 0 E:\\APP\\FIREWALL\\",
                                      "WaitForSingleObject 256 4294967295", "CloseHandle 256", "CloseHandle 512"}));
  EXPECT_TRUE(Fake().processRecordZeroOnEntry);
}

TEST_F(Start, RecordIsZeroButForItsSize) {
  RunAndWait(commandLine, directory);
  const STARTUPINFOA& s = Fake().startedWith;
  EXPECT_EQ(s.cb, sizeof(STARTUPINFOA));
  EXPECT_EQ(s.lpReserved, nullptr);
  EXPECT_EQ(s.lpDesktop, nullptr);
  EXPECT_EQ(s.lpTitle, nullptr);
  EXPECT_EQ(s.dwX | s.dwY | s.dwXSize | s.dwYSize | s.dwXCountChars | s.dwYCountChars | s.dwFillAttribute, 0u);
  EXPECT_EQ(s.dwFlags, 0u);
  EXPECT_EQ(s.wShowWindow, 0);
  EXPECT_EQ(s.cbReserved2, 0);
  EXPECT_EQ(s.lpReserved2, nullptr);
  EXPECT_EQ(s.hStdInput, nullptr);
  EXPECT_EQ(s.hStdOutput, nullptr);
  EXPECT_EQ(s.hStdError, nullptr);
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
  EXPECT_FALSE(RunAndWait(commandLine, directory));
  ASSERT_EQ(Fake().fileCalls.size(), 1u);
  EXPECT_EQ(Fake().fileCalls[0].rfind("CreateProcessA ", 0), 0u);
  EXPECT_EQ(Fake().closedHandles, 0);
}

}  // namespace
