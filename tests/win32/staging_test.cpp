// The file and process operations on Wine's real files and processes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "open_handles.h"
#include "scratch.h"
#include "time_scale.h"
#include "update/staging.h"

namespace {

class Staging : public testing::Test {
 protected:
  ScratchFolder folder{"UpdaterStagingTests"};
  const std::string delivered = folder / "data.vor";
  const std::string staging = folder / "data.ini";
};

TEST_F(Staging, CopyCreatesAMissingTarget) {
  WriteFileBytes(delivered, "[VERSION]\r\nVERSION=2\r\n");
  EXPECT_TRUE(CopyReplacing(delivered.c_str(), staging.c_str()));
  EXPECT_EQ(ReadFileBytes(staging), "[VERSION]\r\nVERSION=2\r\n");
}

TEST_F(Staging, CopyReplacesAnExistingTargetWhole) {
  WriteFileBytes(delivered, "[VERSION]\r\nVERSION=2\r\n");
  WriteFileBytes(staging, "[VERSION]\r\nVERSION=1\r\n[AN OLDER AND LONGER FILE]\r\nRULES=many\r\n");
  EXPECT_TRUE(CopyReplacing(delivered.c_str(), staging.c_str()));
  EXPECT_EQ(ReadFileBytes(staging), "[VERSION]\r\nVERSION=2\r\n");
}

// A delivery that is not there is told apart from one that could not be
// staged by this error alone: the run ends silently on it and on no other.
TEST_F(Staging, CopyOfAMissingSourceFailsAndLeavesTheTarget) {
  WriteFileBytes(staging, "left from an earlier run");
  EXPECT_EQ(CopyReplacing(delivered.c_str(), staging.c_str()).error, DWORD{ERROR_FILE_NOT_FOUND});
  EXPECT_EQ(ReadFileBytes(staging), "left from an earlier run");
}

TEST_F(Staging, CopyIntoAMissingDirectoryFails) {
  WriteFileBytes(delivered, "x");
  EXPECT_FALSE(CopyReplacing(delivered.c_str(), (folder / "APP\\FIREWALL\\instfire.ini").c_str()));
}

// Windows refuses to replace a read-only file: the copy fails and the file
// keeps its bytes. (Wine refuses it only when not run as root, as here.)
TEST_F(Staging, CopyOntoAReadOnlyTargetFailsAndLeavesIt) {
  WriteFileBytes(delivered, "[VERSION]\r\nVERSION=2\r\n");
  WriteFileBytes(staging, "left from an earlier run");
  ASSERT_TRUE(SetFileAttributesA(staging.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(CopyReplacing(delivered.c_str(), staging.c_str()).error, DWORD{ERROR_ACCESS_DENIED});
  EXPECT_EQ(ReadFileBytes(staging), "left from an earlier run");
}

struct MarksCase {
  const char* name;
  DWORD marks;    // on the delivered configuration
  DWORD carried;  // what the copy must carry at least
  friend void PrintTo(const MarksCase& c, std::ostream* os) { *os << c.name; }
};

class Marks : public Staging, public testing::WithParamInterface<MarksCase> {};

// A delivered configuration's marks travel with the copy; the reset clears
// them, so the delete can remove it.
TEST_P(Marks, TravelWithTheCopyAndTheResetClearsThem) {
  const DWORD kMarks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  WriteFileBytes(delivered, "[VERSION]\r\nVERSION=2\r\n");
  ASSERT_TRUE(SetFileAttributesA(delivered.c_str(), GetParam().marks));

  EXPECT_TRUE(CopyReplacing(delivered.c_str(), staging.c_str()));
  EXPECT_EQ(GetFileAttributesA(staging.c_str()) & GetParam().carried, GetParam().carried);

  ResetAttributes(staging.c_str());
  // Wine reports every plain file as marked for archiving; what matters is
  // that no read-only, hidden or system mark is left.
  EXPECT_EQ(GetFileAttributesA(staging.c_str()) & kMarks, 0u);

  DeleteStagingFile(staging.c_str());
  EXPECT_FALSE(FileExists(staging));
}

INSTANTIATE_TEST_SUITE_P(Copies, Marks,
                         testing::Values(MarksCase{"ReadOnly", FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
                                         MarksCase{"Hidden", FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
                                         // Windows carries both. Wine, run by a user who may not
                                         // mark a file once it is read-only, carries only that mark.
                                         MarksCase{"ReadOnlyAndHidden", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN,
                                                   FILE_ATTRIBUTE_READONLY}),
                         [](const testing::TestParamInfo<MarksCase>& info) { return info.param.name; });

TEST_F(Staging, DeleteRemovesTheFileAndIgnoresAMissingOne) {
  WriteFileBytes(staging, "x");
  DeleteStagingFile(staging.c_str());
  EXPECT_FALSE(FileExists(staging));
  DeleteStagingFile(staging.c_str());
  EXPECT_FALSE(FileExists(staging));
}

// Why the reset comes before the delete: a read-only file is not deleted.
TEST_F(Staging, DeleteLeavesAReadOnlyFile) {
  WriteFileBytes(staging, "x");
  ASSERT_TRUE(SetFileAttributesA(staging.c_str(), FILE_ATTRIBUTE_READONLY));
  DeleteStagingFile(staging.c_str());
  EXPECT_TRUE(FileExists(staging));
}

std::string Helper() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string directory(path);
  return directory.substr(0, directory.rfind('\\') + 1) + "wait_helper.exe";
}

class Relaunch : public testing::Test {
 protected:
  ScratchFolder folder{"UpdaterRelaunchTests"};
  const std::string toolDirectory = folder / "APP FIREWALL";
  const std::string record = folder / "record.txt";

  void SetUp() override { ASSERT_TRUE(CreateDirectoryA(toolDirectory.c_str(), nullptr)); }
  void TearDown() override { RemoveDirectoryA(toolDirectory.c_str()); }

  // Runs and times RunAndWait.
  bool Run(const std::string& commandLine, const std::string& workingDirectory, long& milliseconds) {
    const auto start = std::chrono::steady_clock::now();
    const bool started = static_cast<bool>(RunAndWait(commandLine.c_str(), workingDirectory.c_str()));
    milliseconds = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    return started;
  }
};

// The tool gets the whole command line, arguments included, runs in the tool
// directory, and RunAndWait returns only after it has ended, whatever its
// exit code; no handle of it is left open.
TEST_F(Relaunch, StartsInTheToolDirectoryAndWaitsForTheEnd) {
  const std::string commandLine = "\"" + Helper() + "\" --record=" + record + " --sleep=1000 --exit=3 %TEMP% last";
  const long handles = OpenHandles();
  ASSERT_GT(handles, 0);
  long milliseconds = 0;

  EXPECT_TRUE(Run(commandLine, toolDirectory + "\\", milliseconds));

  EXPECT_GE(milliseconds, 1000);
  EXPECT_EQ(ReadFileBytes(record), "commandline=" + commandLine + "\r\ncwd=" + toolDirectory + "\r\nended\r\n");
  EXPECT_EQ(OpenHandles(), handles);
}

struct FailedStartCase {
  const char* name;
  bool missingProgram;
  bool missingDirectory;
  friend void PrintTo(const FailedStartCase& c, std::ostream* os) { *os << c.name; }
};

class FailedStart : public Relaunch, public testing::WithParamInterface<FailedStartCase> {};

// Nothing runs, nothing is awaited: false at once, well before the program
// would have ended had it been started. Both times scale with the machine
// (UPDATER_TEST_TIME_SCALE), as every wait of these tests does.
TEST_P(FailedStart, ReturnsFalseAtOnce) {
  const std::string program = GetParam().missingProgram ? folder / "APP FIREWALL\\Firewall.exe" : Helper();
  const std::string directory = GetParam().missingDirectory ? folder / "NO SUCH DIRECTORY\\" : toolDirectory + "\\";
  const long handles = OpenHandles();
  ASSERT_GT(handles, 0);
  long milliseconds = 0;

  const std::string sleep = " --sleep=" + std::to_string(ScaledMs(3000));
  EXPECT_FALSE(Run("\"" + program + "\" --record=" + record + sleep, directory, milliseconds));

  EXPECT_LT(milliseconds, static_cast<long>(ScaledMs(2000)));
  EXPECT_FALSE(FileExists(record));
  EXPECT_EQ(OpenHandles(), handles);
}

INSTANTIATE_TEST_SUITE_P(Starts, FailedStart,
                         testing::Values(FailedStartCase{"MissingProgram", true, false},
                                         FailedStartCase{"MissingDirectory", false, true},
                                         FailedStartCase{"BothMissing", true, true}),
                         [](const testing::TestParamInfo<FailedStartCase>& info) { return info.param.name; });

}  // namespace
