// The fleet summary's listing and reading of a share folder, on Wine's real
// files: names as Windows has them, the encodings admins' tools write, each
// file's owner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/account.h"
#include "fleet/summary.h"
#include "platform/handles.h"
#include "scratch.h"

namespace {

// A machine's up-to-date line in the name of this test's account, padded
// with blanks before its closing brace to size bytes when asked.
std::string Line(const std::string& computer, std::size_t size = 0) {
  Outcome outcome;
  outcome.computer = computer;
  outcome.account = AccountName();
  outcome.view = "64-bit";
  outcome.checkVersion = outcome.updaterVersion = "1.0.0.0";
  outcome.verdict = "up-to-date";
  outcome.delivered = outcome.installed = 3;
  outcome.reasons = {"up-to-date"};
  outcome.written = "2027-01-03T08:15:00Z";
  std::string line = OutcomeLine(outcome);
  if (size > line.size()) line.insert(line.size() - 1, size - line.size(), ' ');
  return line;
}

std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                           wide.data(), static_cast<int>(wide.size()))));
  return wide;
}

// ASCII as UTF-16LE after its mark, as Windows PowerShell 5.1's > writes it.
std::string PowerShellRedirected(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) bytes += std::string{c, '\0'};
  return bytes;
}

std::string Summary(const std::string& folder) {
  FleetTally tally(FoldedName, FleetOptions{std::nullopt, 1799064000});
  std::string notListed;
  EXPECT_TRUE(ListFleetFolder(folder, tally, notListed)) << notListed;
  tally.Finish();
  return FleetSummaryText(tally);
}

class FleetFolder : public testing::Test {
 protected:
  // The scratch folder's clearing goes by ANSI names: what this test names
  // outside the code page, it removes itself.
  ~FleetFolder() override {
    for (const std::wstring& path : wideNamed_) DeleteFileW(path.c_str());
  }

  // A file of a name outside the ANSI code page, through the wide call.
  void WriteNamed(const std::string& utf8Name, const std::string& bytes) {
    wideNamed_.push_back(Wide(folder / utf8Name));
    const unique_hfile file(
        CreateFileW(wideNamed_.back().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file) << utf8Name;
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  }

  ScratchFolder folder{"UpdaterFleetTests"};

 private:
  std::vector<std::wstring> wideNamed_;
};

TEST_F(FleetFolder, ReadsEachLineUpToTheLimitAndChangesNothing) {
  ASSERT_FALSE(AccountName().empty());
  WriteFileBytes(folder / "WS-0001.json", Line("WS-0001") + "\r\n");
  // The pattern matches in any case, as Windows matches names.
  WriteFileBytes(folder / "ws-0002.JSON", PowerShellRedirected(Line("WS-0002") + "\r\n"));
  WriteFileBytes(folder / "WS-0003.json", Line("WS-0003", kFleetLineLimit));
  WriteFileBytes(folder / "WS-0004.json", Line("WS-0004", kFleetLineLimit + 1));
  ASSERT_TRUE(CreateDirectoryA((folder / "WS-0005.json").c_str(), nullptr));
  WriteFileBytes(folder / "notes.txt", "not a line");
  // Names outside this machine's ANSI code page, listed and opened by the
  // wide calls; a name folded beyond A-Z is its computer's.
  WriteNamed("\xD0\x9F\xD0\x9A-01.json", Line("\xD0\x9F\xD0\x9A-01"));                      // ПК-01
  WriteNamed("pc-m\xC3\xBCller.json", "\xEF\xBB\xBF" + Line("PC-M\xC3\x9CLLER") + "\r\n");  // pc-müller

  const std::string summary = Summary(folder.Path());
  EXPECT_EQ(summary.substr(0, summary.find("Age of")),
            "Updater check of the fleet: 7 files, 5 machines counted\n"
            "  up to date        5 machines\n"
            "  would install     0 machines\n"
            "  not applicable    0 machines\n"
            "  would fail        0 machines\n"
            "  not counted       2 files\n"
            "Machines per reason:\n"
            "  up-to-date (5): pc-m\xC3\xBCller, WS-0001, ws-0002, WS-0003, \xD0\x9F\xD0\x9A-01\n");
  EXPECT_NE(summary.find("Not counted, files per cause:\n"
                         "  a folder (1): WS-0005.json\n"
                         "  over 64 KiB (1): WS-0004.json\n"),
            std::string::npos)
      << summary;
  EXPECT_EQ(ReadFileBytes(folder / "WS-0001.json"), Line("WS-0001") + "\r\n");
  EXPECT_EQ(ReadFileBytes(folder / "WS-0004.json"), Line("WS-0004", kFleetLineLimit + 1));
}

// A machine writing its line at this moment: the reader, which shares reads
// only, is refused, and says so rather than read half a line.
TEST_F(FleetFolder, ALineBeingWrittenIsNamedAsUnread) {
  WriteFileBytes(folder / "WS-0001.json", Line("WS-0001"));
  const unique_hfile writer(CreateFileA((folder / "WS-0001.json").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(writer);
  const std::string summary = Summary(folder.Path());
  EXPECT_NE(summary.find("\n  could not be read (1): WS-0001.json\n"), std::string::npos) << summary;
}

TEST_F(FleetFolder, AFolderWithNoLineIsListed) {
  WriteFileBytes(folder / "notes.txt", "not a line");
  for (const std::string& path : {folder.Path(), folder.Path() + "\\"}) {
    EXPECT_EQ(Summary(path), FleetSummaryText(FleetTally(FoldedName, FleetOptions{}))) << path;
  }
}

// The system's reason in words, not its number.
TEST_F(FleetFolder, AMissingFolderIsNotListedWithTheSystemsReason) {
  FleetTally tally(FoldedName, FleetOptions{});
  std::string notListed;
  EXPECT_FALSE(ListFleetFolder(folder / "missing", tally, notListed));
  const std::string reason = SystemReasonUtf8(ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(notListed, FleetFolderNotListed(folder / "missing\\*.json", reason));
  EXPECT_NE(reason.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << reason;
  EXPECT_EQ(reason.find("3"), std::string::npos) << reason;
}

}  // namespace
