// The check's command line: every switch it knows, and every way a command
// line is refused (never taken for a delivery folder).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "check/arguments.h"

namespace {

// Splits on runs of blanks, so an empty line gives no words, and a word can neither be empty nor
// hold a blank. A case that needs an empty argument has to list its arguments one by one, as
// RefusedCase does.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream words(line);
  std::vector<std::string> split;
  for (std::string word; words >> word;) split.push_back(word);
  return split;
}

// The defaults are what the reader must give for whatever a line leaves out, so a row states only
// what its line changes. A row without .wait thus also checks that kDefaultWaitSeconds comes back.
// The form has no default of its own, and each row names it.
struct ReadCase {
  const char* name;
  const char* line;
  Form form;
  const char* folder = ".";
  const char* tool = "";
  unsigned wait = kDefaultWaitSeconds;
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

// Both ends of the wait's range are taken here: 0 and 86400. The last row also puts /wait before
// /run, so whether the two go together can be judged only once the whole line is read.
const ReadCase kRead[] = {
    {.name = "NothingIsTheReportOfTheCurrentDirectory", .line = "", .form = Form::Report},
    {.name = "AFolder",
     .line = "\\\\server\\share\\firewall",
     .form = Form::Report,
     .folder = "\\\\server\\share\\firewall"},
    {.name = "Json", .line = "/json C:\\d", .form = Form::Json, .folder = "C:\\d"},
    {.name = "ReportAndJsonInEitherOrder", .line = "/json /report", .form = Form::ReportAndJson},
    {.name = "ReportAlone", .line = "/report", .form = Form::Report},
    {.name = "Detect", .line = "/detect", .form = Form::Detect},
    {.name = "SwitchesInAnyCase",
     .line = "/ReMeDiAtE /TOOL E:\\APP\\FIREWALL",
     .form = Form::Remediate,
     .tool = "E:\\APP\\FIREWALL"},
    {.name = "ToolAfterTheFolder", .line = "C:\\d /tool APP", .form = Form::Report, .folder = "C:\\d", .tool = "APP"},
    {.name = "Run", .line = "/run C:\\d", .form = Form::Run, .folder = "C:\\d"},
    {.name = "RunWithItsWait", .line = "/run /wait 0 C:\\d", .form = Form::Run, .folder = "C:\\d", .wait = 0},
    {.name = "TheLongestWait", .line = "/wait 86400 /run", .form = Form::Run, .wait = 86400},
};

class CheckArgumentsRead : public testing::TestWithParam<ReadCase> {};

TEST_P(CheckArgumentsRead, GivesTheFormAndItsPlaces) {
  const ReadCase& c = GetParam();
  const CheckArguments read = ReadCheckArguments(Words(c.line));
  // Checked first, though a failure here does not end the test: the fields below are still
  // compared, and one run shows everything the reader got wrong.
  EXPECT_EQ(read.refused, "");
  EXPECT_EQ(read.form, c.form);
  EXPECT_EQ(read.deliveryFolder, c.folder);
  EXPECT_EQ(read.toolFolder, c.tool);
  EXPECT_EQ(read.waitSeconds, c.wait);
}

// The row's name becomes part of the test's name, so it must be unique within its table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, CheckArgumentsRead, testing::ValuesIn(kRead),
                         [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* why;
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

// The wait rows stand just outside the range: -1 below it and 86401 above it. The number of twenty
// nines is more than 64 bits can hold, so it must be refused too and not wrap round to a small
// number that looks valid.
const RefusedCase kRefused[] = {
    {"UnknownSwitch", {"/jsno"}, "an unknown switch: /jsno"},
    {"UnknownSwitchBeforeAFolder", {"/jsno", "C:\\d"}, "an unknown switch: /jsno"},
    {"QuestionMark", {"/?"}, "the usage was asked for"},
    {"Help", {"/Help"}, "the usage was asked for"},
    {"ToolWithoutItsFolder", {"/tool"}, "/tool needs a folder after it"},
    {"ToolFollowedByASwitch", {"/tool", "/json"}, "/tool needs a folder after it"},
    {"ToolWithAnEmptyFolder", {"/tool", ""}, "/tool needs a folder after it"},
    {"ToolTwice", {"/tool", "A", "/tool", "B"}, "/tool is given twice"},
    {"TwoFolders", {"C:\\one", "C:\\two"}, "two delivery folders: \"C:\\one\" and \"C:\\two\""},
    {"AnEmptyFolder", {""}, "an empty delivery folder name"},
    {"TwoForms", {"/detect", "/remediate"}, "/detect and /remediate are two forms: give one"},
    {"OneFormTwice", {"/json", "/json"}, "/json and /json are two forms: give one"},
    {"ReportWithDetect", {"/report", "/detect"}, "/report goes with /json, not with /detect"},
    {"WaitWithoutRun", {"/wait", "5"}, "/wait goes with /run only"},
    {"WaitWithoutItsSeconds", {"/run", "/wait"}, "/wait needs a number of seconds after it"},
    {"WaitNotANumber",
     {"/run", "/wait", "soon"},
     "/wait takes a whole number of seconds from 0 to 86400, not \"soon\""},
    {"WaitNegative", {"/run", "/wait", "-1"}, "/wait takes a whole number of seconds"},
    {"WaitPastTheLongest", {"/run", "/wait", "86401"}, "/wait takes a whole number of seconds"},
    {"WaitOfManyDigits", {"/run", "/wait", "99999999999999999999"}, "/wait takes a whole number of seconds"},
};

class CheckArgumentsRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(CheckArgumentsRefused, SaysWhy) {
  const RefusedCase& c = GetParam();
  const CheckArguments read = ReadCheckArguments(c.arguments);
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // message begins with the expected words: the result is 0 if so and npos if not. A row may
  // therefore give just the start of a long message. A line that was accepted has an empty message
  // and fails here, since no row expects empty words.
  EXPECT_EQ(read.refused.rfind(c.why, 0), 0u) << read.refused;
}

INSTANTIATE_TEST_SUITE_P(Lines, CheckArgumentsRefused, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The usage names every switch that the command line takes.
TEST(CheckUsage, NamesEverySwitch) {
  // A plain search of the text: a switch added to the command line is checked here only once its
  // name is added to this list.
  for (const char* name :
       {"/json", "/report", "/detect", "/remediate", "/run", "/wait", "/tool", "/summary", "/stamp"}) {
    EXPECT_NE(std::string(kCheckUsage).find(name), std::string::npos) << name;
  }
}

}  // namespace
