// Exact command lines through the real program: the tail it derives decides
// quiet mode, which shows as whether the notice for an unregistered tool
// appears.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "updater_driver.h"
#include "workstation.h"

namespace {

namespace ws = Workstation;

enum class Program { Plain, InBlankFolder };

// The command line is `before`, the program's path, then `after`, exactly.
struct TailCase {
  const char* name;
  const char* before;
  Program program;
  const char* after;
  bool noticeShown;
};

void PrintTo(const TailCase& row, std::ostream* out) { *out << row.name; }

const TailCase kTails[] = {
    {"PlainPathBlankSilent", "", Program::Plain, " SILENT", false},
    {"QuotedPathWithBlankLowerCase", "\"", Program::InBlankFolder, "\" silent", false},
    {"NoBlankAfterClosingQuote", "\"", Program::InBlankFolder, "\"SILENT", false},
    {"TabSeparator", "", Program::Plain, "\tSILENT", false},
    {"TabAfterClosingQuote", "\"", Program::InBlankFolder, "\"\tSILENT", false},
    // A tab ends a quoted program name too, with no closing mark to skip.
    {"TabEndsQuotedName", "\"", Program::InBlankFolder, "\tSILENT", false},
    {"BlanksAndTabsBeforeTheProgram", " \t ", Program::Plain, " SILENT", false},
    {"ProgramAlone", "", Program::Plain, "", true},
    {"QuotedProgramAlone", "\"", Program::InBlankFolder, "\"", true},
    // The tail keeps its trailing blanks: "SILENT  " is not the quiet word.
    {"ThreeBlanksBeforeTwoAfter", "", Program::Plain, "   SILENT  ", true},
    // Unquoted, the program name ends at the first blank: the tail is "System\Updater.exe SILENT".
    {"UnquotedPathWithBlank", "", Program::InBlankFolder, " SILENT", true},
    // A blank inside quotes does not end the name: the tail is "SILENT now".
    {"SecondWord", "\"", Program::InBlankFolder, "\" SILENT now", true},
    {"QuotedWord", "", Program::Plain, " \"SILENT\"", true},
};

class CommandLineTail : public testing::TestWithParam<TailCase> {
 protected:
  static void SetUpTestSuite() { ws::Prepare(WindowsPathOf(UPDATER_PATH)); }
  static void TearDownTestSuite() { ws::Dismantle(); }
  void SetUp() override { ws::Clear(); }
  void TearDown() override { ws::Clear(); }
};

TEST_P(CommandLineTail, SelectsQuietMode) {
  const TailCase& row = GetParam();
  SCOPED_TRACE(row.name);
  ws::SetPlatform(REG_SZ, std::string("ZEMO") + '\0');
  const std::string directory = ws::CaseDirectory(row.name);
  ws::MakeDirectories(directory);

  const std::string program = row.program == Program::Plain ? ws::PlainUpdater() : ws::UpdaterInBlankFolder();
  const std::string commandLine = row.before + program + row.after;
  const RunOutcome outcome = RunUpdater(program, commandLine, directory);

  ASSERT_TRUE(outcome.ended) << Unfinished(outcome);
  EXPECT_EQ(outcome.exitCode, 0u);
  if (row.noticeShown) {
    ASSERT_EQ(outcome.boxes.size(), 1u) << "command line [" << commandLine << "]";
    EXPECT_EQ(outcome.boxes[0].caption, "Information");
    EXPECT_EQ(outcome.boxes[0].text, "PC Configuration Error");
  } else {
    for (const Box& shown : outcome.boxes) {
      ADD_FAILURE() << "command line [" << commandLine << "] showed " << shown.caption << ": " << shown.text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CommandLines, CommandLineTail, testing::ValuesIn(kTails),
                         [](const testing::TestParamInfo<TailCase>& info) { return std::string(info.param.name); });

}  // namespace
