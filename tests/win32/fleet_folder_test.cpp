// The fleet summary's listing and reading of a share folder, on Wine's real
// files.
#include <gtest/gtest.h>

#include <string>

#include "check/fleet.h"
#include "platform/handles.h"
#include "scratch.h"

namespace {

// A machine's up-to-date line, padded with blanks before its closing brace
// to size bytes when asked.
std::string Line(const std::string& computer, std::size_t size = 0) {
  Outcome outcome;
  outcome.computer = computer;
  outcome.account = "CORP\\jdoe";
  outcome.view = "64-bit";
  outcome.checkVersion = outcome.updaterVersion = "1.0.0.0";
  outcome.verdict = "up-to-date";
  outcome.delivered = outcome.installed = 3;
  outcome.reasons = {"up-to-date"};
  std::string line = OutcomeLine(outcome);
  if (size > line.size()) line.insert(line.size() - 1, size - line.size(), ' ');
  return line;
}

class FleetFolder : public testing::Test {
 protected:
  ScratchFolder folder{"UpdaterFleetTests"};
};

TEST_F(FleetFolder, ReadsEachLineUpToTheLimitAndChangesNothing) {
  WriteFileBytes(folder / "WS-0001.json", Line("WS-0001"));
  // The pattern matches in any case, as Windows matches names.
  WriteFileBytes(folder / "ws-0002.JSON", Line("WS-0002") + "\r\n");
  WriteFileBytes(folder / "WS-0003.json", Line("WS-0003", kFleetLineLimit));
  WriteFileBytes(folder / "WS-0004.json", Line("WS-0004", kFleetLineLimit + 1));
  ASSERT_TRUE(CreateDirectoryA((folder / "WS-0005.json").c_str(), nullptr));
  WriteFileBytes(folder / "notes.txt", "not a line");
  // Named in this machine's ANSI code page by the listing, in UTF-8 by its line.
  unique_hfile accented(
      CreateFileW((std::wstring(folder.Path().begin(), folder.Path().end()) + L"\\J\u00e9r\u00f4me.json").c_str(),
                  GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(accented);
  const std::string accentedLine = Line("J\xC3\xA9r\xC3\xB4me");
  DWORD written = 0;
  ASSERT_TRUE(
      WriteFile(accented.get(), accentedLine.data(), static_cast<DWORD>(accentedLine.size()), &written, nullptr));
  accented.reset();

  bool listed = false;
  EXPECT_EQ(SummarizeFolder(folder.Path(), &listed), "Updater check of the fleet: 6 files, 4 machines counted\n"
                                                     "  up to date        4 machines\n"
                                                     "  would install     0 machines\n"
                                                     "  not applicable    0 machines\n"
                                                     "  would fail        0 machines\n"
                                                     "  not counted       2 files\n"
                                                     "Not counted, files per cause:\n"
                                                     "  could not be read (1): WS-0005.json\n"
                                                     "  over 64 KiB (1): WS-0004.json\n");
  EXPECT_TRUE(listed);
  EXPECT_EQ(ReadFileBytes(folder / "WS-0001.json"), Line("WS-0001"));
  EXPECT_EQ(ReadFileBytes(folder / "WS-0004.json"), Line("WS-0004", kFleetLineLimit + 1));
}

// A machine writing its line at this moment: the reader, which shares reads
// only, is refused, and says so rather than read half a line.
TEST_F(FleetFolder, ALineBeingWrittenIsNamedAsUnread) {
  WriteFileBytes(folder / "WS-0001.json", Line("WS-0001"));
  const unique_hfile writer(CreateFileA((folder / "WS-0001.json").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(writer);
  const std::string summary = SummarizeFolder(folder.Path());
  EXPECT_NE(summary.find("\n  could not be read (1): WS-0001.json\n"), std::string::npos) << summary;
}

TEST_F(FleetFolder, AFolderWithNoLineIsListed) {
  WriteFileBytes(folder / "notes.txt", "not a line");
  for (const std::string& path : {folder.Path(), folder.Path() + "\\"}) {
    bool listed = false;
    EXPECT_EQ(SummarizeFolder(path, &listed), FleetSummary({})) << path;
    EXPECT_TRUE(listed) << path;
  }
}

TEST_F(FleetFolder, AMissingFolderIsNotListed) {
  bool listed = true;
  EXPECT_EQ(SummarizeFolder(folder / "missing", &listed),
            FleetFolderNotListed(folder / "missing\\*.json", ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(listed);
}

}  // namespace
