// The frame's text rules: the command-line tail, quiet mode, the failure
// text, the application title, and the boxes that carry them; and the tool
// directory the run takes from the first character of a tool command line.
#include <gtest/gtest.h>

#include <string>

#include "classlib/Forms.h"
#include "fake_win32.h"
#include "frame/command_line.h"
#include "update/notices.h"
#include "update/run.h"
#include "update/system_reason.h"

namespace {

// One input text and the text the rule under test must make of it, shared by the suites below for
// the tail, the failure text, the title and the tool directory. Both are std::string so that a
// case can be compared by content.
struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a
  // dump of its bytes.
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

// GoogleTest appends this to the test's name, so each case name must be unique within its suite
// and hold only letters, digits or underscores.
std::string CaseName(const testing::TestParamInfo<TextCase>& info) { return info.param.name; }

class Tail : public testing::TestWithParam<TextCase> {};

TEST_P(Tail, FollowsTheProgramName) {
  const std::string& commandLine = GetParam().input;
  const char* tail = CommandLineTail(commandLine.c_str());
  EXPECT_EQ(std::string(tail), GetParam().expected);
  // A view into the command line, never a copy.
  EXPECT_GE(tail, commandLine.c_str());
  // The upper bound includes the terminating NUL: for "Updater.exe" alone the tail is empty and
  // may point exactly at c_str() + size().
  EXPECT_LE(tail, commandLine.c_str() + commandLine.size());
}

// A quotation mark counts only where the program name begins: in Up"dater.exe SILENT it is an
// ordinary character and the blank still ends the name. Within quotes a blank belongs to the name,
// but a tab ends it even there, so Upd, tab, ater.exe" SILENT leaves ater.exe" SILENT. An unclosed
// quote takes the rest of the line into the name and leaves an empty tail. Blanks before the tail
// are skipped; those after it stay.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Tail,
    testing::Values(TextCase{"PlainPathBlankSilent", "C:\\Tools\\Updater.exe SILENT", "SILENT"},
                    TextCase{"QuotedPathWithBlanks", "\"C:\\Program Files\\Updater.exe\" silent", "silent"},
                    TextCase{"QuotedPathDirectlyFollowed", "\"C:\\Tools\\Updater.exe\"SILENT", "SILENT"},
                    TextCase{"TabAfterPath", "Updater.exe\tSILENT", "SILENT"}, TextCase{"PathAlone", "Updater.exe", ""},
                    TextCase{"QuotedPathAlone", "\"C:\\Tools\\Updater.exe\"", ""},
                    TextCase{"TrailingBlanksStay", "Updater.exe   SILENT  ", "SILENT  "},
                    TextCase{"LeadingBlanksAndTabs", " \t Updater.exe SILENT", "SILENT"},
                    TextCase{"QuoteInsideUnquotedName", "Up\"dater.exe SILENT", "SILENT"},
                    TextCase{"TabEndsQuotedName", "\"C:\\Tools\\Upd\tater.exe\" SILENT", "ater.exe\" SILENT"},
                    TextCase{"UnclosedQuote", "\"C:\\Tools\\Updater.exe SILENT", ""},
                    TextCase{"SeveralWordsStayOne", "Updater.exe SILENT now \"x\"", "SILENT now \"x\""},
                    TextCase{"Empty", "", ""}, TextCase{"OnlyBlanks", "   ", ""}),
    CaseName);

struct QuietCase {
  const char* name;
  std::string tail;
  bool quiet;
  friend void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }
};

class Quiet : public testing::TestWithParam<QuietCase> {};

// The tail is compared as one text, with neither trimming nor splitting into words. Since
// CommandLineTail keeps trailing blanks, a command line ending in "SILENT " does not run quietly.
TEST_P(Quiet, IsTheWholeTailUpperCased) { EXPECT_EQ(IsQuietMode(GetParam().tail.c_str()), GetParam().quiet); }

INSTANTIATE_TEST_SUITE_P(Tails, Quiet,
                         testing::Values(QuietCase{"Upper", "SILENT", true}, QuietCase{"Lower", "silent", true},
                                         QuietCase{"Mixed", "sIlEnT", true}, QuietCase{"Empty", "", false},
                                         QuietCase{"TrailingBlank", "SILENT ", false},
                                         QuietCase{"LeadingSlash", "/SILENT", false},
                                         QuietCase{"LeadingDash", "-silent", false},
                                         QuietCase{"SecondWord", "SILENT NOW", false},
                                         QuietCase{"Shorter", "SILEN", false}),
                         [](const testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

class FailureTextRule : public testing::TestWithParam<TextCase> {};

// The last character is compared with the full stop, 0x2E. A slash, 0x2F, lies just above and gets
// one added; a dash, 0x2D, lies just below and does not. The comparison has to be unsigned: the
// accented 0xE9 would be negative as a signed char and would lose its full stop.
TEST_P(FailureTextRule, AddsAFullStopAfterCharactersAboveIt) {
  EXPECT_EQ(FailureText(GetParam().input.c_str()).str(), GetParam().expected);
}

// The literals are split after \xE9 because a hex escape takes every hex digit that follows, and
// the e of "es" is one. The empty text has no last character to judge and stays empty.
INSTANTIATE_TEST_SUITE_P(Messages, FailureTextRule,
                         testing::Values(TextCase{"OutOfMemory", "M\xE9moire insuffisante", "M\xE9moire insuffisante."},
                                         TextCase{"RegistryTypeEndsInQuote",
                                                  "Type de donn\xE9"
                                                  "es incorrect pour 'Platform'",
                                                  "Type de donn\xE9"
                                                  "es incorrect pour 'Platform'"},
                                         TextCase{"Question", "Why?", "Why?."}, TextCase{"FullStop", "Done.", "Done."},
                                         TextCase{"Bang", "Stop!", "Stop!"}, TextCase{"Paren", "(x)", "(x)"},
                                         TextCase{"Comma", "a,", "a,"}, TextCase{"Dash", "a-", "a-"},
                                         TextCase{"Blank", "a ", "a "}, TextCase{"Slash", "a/", "a/."},
                                         TextCase{"Digit", "Error 5", "Error 5."},
                                         TextCase{"Colon", "Reason:", "Reason:."},
                                         TextCase{"AccentedLast", "d\xE9", "d\xE9."}, TextCase{"Empty", "", ""}),
                         CaseName);

// The system's reason after the program's sentence: its text without the
// line break FormatMessageA ends it with, or the code where the system has
// no text for it.
TEST(SystemReasonText, FollowsTheSentenceWithoutItsLineBreak) {
  ResetFake();
  EXPECT_EQ(WithSystemReason("Not staged", ERROR_DISK_FULL).str(),
            "Not staged: There is not enough space on the disk.");
  EXPECT_EQ(FailureText(WithSystemReason("Not staged", ERROR_ACCESS_DENIED)).str(), "Not staged: Access is denied.");
  EXPECT_EQ(FailureText(WithSystemReason("Not staged", 6118)).str(), "Not staged: error 6118.");
}

class Title : public testing::TestWithParam<TextCase> {};

// The directory goes first, up to the last backslash, then everything from the first full stop of
// what is left. That order keeps the dot in C:\v1.2\UPDATER from cutting the title short. The
// first letter keeps its case and the others are lowered, accented ones too: 0xC9 at the end
// becomes 0xE9.
TEST_P(Title, IsTheFileNameBeforeItsFirstFullStop) {
  EXPECT_EQ(ApplicationTitleFromPath(GetParam().input.c_str()).str(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, Title,
                         testing::Values(TextCase{"UpperCaseName", "C:\\TOOLS\\UPDATER.EXE", "Updater"},
                                         TextCase{"AsBuilt", "C:\\Tools\\Updater.exe", "Updater"},
                                         TextCase{"TwoFullStops", "C:\\x\\Up.Date.exe", "Up"},
                                         TextCase{"FirstKeepsItsCase", "C:\\x\\uPDATER.exe", "updater"},
                                         TextCase{"NoBackslash", "UPDATER.EXE", "Updater"},
                                         TextCase{"NoFullStop", "C:\\x\\UPDATER", "Updater"},
                                         TextCase{"DotInDirectory", "C:\\v1.2\\UPDATER", "Updater"},
                                         TextCase{"AccentedLetters", "C:\\x\\\xC9T\xC9.EXE", "\xC9t\xE9"}),
                         CaseName);

class ToolDirectory : public testing::TestWithParam<TextCase> {};

TEST_P(ToolDirectory, TakesTheDriveFromTheFirstCharacter) {
  EXPECT_EQ(ToolDirectoryFor(GetParam().input.c_str()).str(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(ToolCommandLines, ToolDirectory,
                         testing::Values(TextCase{"OneLetter", "E", "E:\\APP\\FIREWALL\\"},
                                         TextCase{"QuotedOneLetter", "\"E", "E:\\APP\\FIREWALL\\"},
                                         TextCase{"OneQuotationMark", "\"", "\":\\APP\\FIREWALL\\"},
                                         TextCase{"Path", "D:\\Other\\Firewall.exe", "D:\\APP\\FIREWALL\\"}),
                         CaseName);

class Boxes : public testing::Test {
 protected:
  // The recorded boxes live in shared state, so a box left by an earlier test would upset the
  // counts below.
  void SetUp() override { ResetFake(); }
};

TEST_F(Boxes, FailureDisplayIsAStopBoxOwnedByTheApplicationWindow) {
  // Set before the application object exists, so that whenever the title is worked out it comes
  // from this path: UPDATER.EXE gives the caption "Updater".
  Fake().modulePath = "C:\\Deploy\\UPDATER.EXE";
  TApplication application(GetModuleHandleA(nullptr));
  application.ShowException(ERegistryException("Type de donn\xE9"
                                               "es incorrect pour 'Platform'"));
  application.ShowException(EOutOfMemory("M\xE9moire insuffisante"));
  // An assertion that ends the test, because the lines below index both boxes.
  ASSERT_EQ(Fake().boxes.size(), 2u);
  EXPECT_EQ(Fake().boxes[0].owner, application.Handle());
  // Without this, the owner check above would also pass if both handles were null.
  EXPECT_NE(application.Handle(), nullptr);
  EXPECT_EQ(Fake().boxes[0].caption, "Updater");
  EXPECT_EQ(Fake().boxes[0].text, "Type de donn\xE9"
                                  "es incorrect pour 'Platform'");
  // MB_OK with MB_ICONSTOP.
  EXPECT_EQ(Fake().boxes[0].type, 0x10u);
  // This message ends in a letter and gains a full stop; the first ends in a quotation mark and
  // stays as it is.
  EXPECT_EQ(Fake().boxes[1].text, "M\xE9moire insuffisante.");
}

TEST_F(Boxes, NoticeIsAnInformationBoxWithNoOwner) {
  ShowInformation("Update Firewall finished");
  ASSERT_EQ(Fake().boxes.size(), 1u);
  EXPECT_EQ(Fake().boxes[0].owner, nullptr);
  EXPECT_EQ(Fake().boxes[0].text, "Update Firewall finished");
  EXPECT_EQ(Fake().boxes[0].caption, "Information");
  // MB_OK with MB_ICONINFORMATION.
  EXPECT_EQ(Fake().boxes[0].type, 0x40u);
}

}  // namespace
