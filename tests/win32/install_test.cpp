// Installing a configuration whole on Wine's real files: what ReplaceFileA and
// the work file do with marks, a file held open, leftovers and a missing
// folder, as the user that runs the tests (not root) meets them.
#include <gtest/gtest.h>

#include <string>

#include "platform/handles.h"
#include "scratch.h"
#include "update/install.h"

namespace {

const char* const kDelivered = "[VERSION]\r\nVERSION=4\r\n[RULES]\r\nallow=tcp:443\r\nallow=tcp:22\r\n";
const char* const kOld = "[VERSION]\r\nVERSION=3\r\n[RULES]\r\nallow=tcp:80\r\n";
const char* const kLeftover = "[VERSION]\r\nVERSION=99\r\n[RULES]\r\nallow=any\r\n";

const DWORD kReadOnly = FILE_ATTRIBUTE_READONLY;
const DWORD kHidden = FILE_ATTRIBUTE_HIDDEN;

// By default the old configuration, unmarked, replaced by the delivered one.
struct RealInstallCase {
  const char* name;
  const char* installed = kOld;  // instfire.ini before; nullptr: none
  DWORD installedMarks = 0;
  const char* leftoverWork = nullptr;  // instfire.new before; nullptr: none
  DWORD leftoverWorkMarks = 0;
  bool heldOpen = false;  // instfire.ini open elsewhere, shared with nobody
  bool result = true;
  const char* after = kDelivered;         // instfire.ini after; nullptr: none
  DWORD marksAfter = 0;                   // of those that matter here: read-only and hidden
  DWORD marksSeen = kReadOnly | kHidden;  // which of them Wine shows as Windows does
  friend void PrintTo(const RealInstallCase& c, std::ostream* os) { *os << c.name; }
};

const RealInstallCase kCases[] = {
    {.name = "Replaced"},
    {.name = "NothingInstalledYet", .installed = nullptr},
    {.name = "ReadOnlyRefused", .installedMarks = kReadOnly, .result = false, .after = kOld, .marksAfter = kReadOnly},
    // Windows' ReplaceFileA gives the new file the old one's marks, so it
    // stays hidden (shown over the test doubles); Wine's gives it none.
    {.name = "HiddenReplaced", .installedMarks = kHidden, .marksSeen = kReadOnly},
    {.name = "HeldOpenRefused", .heldOpen = true, .result = false, .after = kOld},
    {.name = "LeftoverWorkFileOverwritten", .leftoverWork = kLeftover},
    {.name = "ReadOnlyLeftoverWorkFileOverwritten", .leftoverWork = kLeftover, .leftoverWorkMarks = kReadOnly},
};

class RealInstall : public testing::TestWithParam<RealInstallCase> {
 protected:
  ScratchFolder folder{"UpdaterInstallTests"};
  const std::string staging = folder / "data.ini";
  const std::string installed = folder / "instfire.ini";
  const std::string work = folder / "instfire.new";
  const std::string backup = folder / "instfire.bak";
};

TEST_P(RealInstall, LeavesTheOldConfigurationOrTheNewOneWhole) {
  const RealInstallCase& c = GetParam();
  WriteFileBytes(staging, kDelivered);
  if (c.installed != nullptr) {
    WriteFileBytes(installed, c.installed);
    if (c.installedMarks != 0) {
      ASSERT_TRUE(SetFileAttributesA(installed.c_str(), c.installedMarks));
    }
  }
  if (c.leftoverWork != nullptr) {
    WriteFileBytes(work, c.leftoverWork);
    if (c.leftoverWorkMarks != 0) {
      ASSERT_TRUE(SetFileAttributesA(work.c_str(), c.leftoverWorkMarks));
    }
  }

  bool result;
  if (c.heldOpen) {
    const unique_hfile held(
        CreateFileA(installed.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    result = static_cast<bool>(InstallWhole(staging.c_str(), installed.c_str(), work.c_str(), backup.c_str()));
  } else {
    result = static_cast<bool>(InstallWhole(staging.c_str(), installed.c_str(), work.c_str(), backup.c_str()));
  }

  EXPECT_EQ(result, c.result);
  EXPECT_EQ(FileExists(installed), c.after != nullptr);
  EXPECT_EQ(ReadFileBytes(installed), c.after != nullptr ? c.after : "");
  if (c.after != nullptr) {
    EXPECT_EQ(GetFileAttributesA(installed.c_str()) & c.marksSeen, c.marksAfter);
  }
  EXPECT_FALSE(FileExists(work)) << "work file left";
  EXPECT_FALSE(FileExists(backup)) << "backup left";
  EXPECT_EQ(ReadFileBytes(staging), kDelivered) << "the staging file is the run's to delete";
}

INSTANTIATE_TEST_SUITE_P(Files, RealInstall, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RealInstallCase>& info) { return info.param.name; });

TEST(RealInstallFolder, MissingToolDirectoryLeavesNothing) {
  ScratchFolder folder{"UpdaterInstallMissing"};
  const std::string staging = folder / "data.ini";
  const std::string tool = folder / "APP\\FIREWALL";
  WriteFileBytes(staging, kDelivered);
  // The reason the failure display gives: the folder is not there.
  EXPECT_EQ(InstallWhole(staging.c_str(), (tool + "\\instfire.ini").c_str(), (tool + "\\instfire.new").c_str(),
                         (tool + "\\instfire.bak").c_str())
                .error,
            DWORD{ERROR_PATH_NOT_FOUND});
  EXPECT_FALSE(FileExists(folder / "APP"));
}

}  // namespace
