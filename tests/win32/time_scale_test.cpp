// Every wait and limit of the system and Win32 tests, and the stand-in
// firewall tool's --sleep, go through ScaledMs: a scale read wrongly leaves
// each of them at the quiet machine's value, and every test still passes
// there. The rows are the shell reader's too (tests/machinery/
// time_scale_cases.txt, built into this program), so both read a scale alike.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "time_scale.h"

namespace {

const char kCases[] =
#include "time_scale_cases.inc"
    ;

struct ScaleCase {
  std::string name;
  bool set;          // false: UPDATER_TEST_TIME_SCALE not set
  std::string text;  // the variable's text
  bool counts;       // false: counts as not set
  double scale;      // when it counts
  friend void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }
};

// The rows of the cases file: `"TEXT" SCALE`, `"TEXT" not set` or `- not set`.
std::vector<ScaleCase> ReadCases() {
  std::vector<ScaleCase> cases;
  std::istringstream lines(kCases);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    ScaleCase row;
    std::string rest;
    if (line[0] == '-') {
      row.set = false;
      rest = line.substr(1);
    } else {
      const std::size_t close = line.find('"', 1);
      row.set = true;
      row.text = line.substr(1, close - 1);
      rest = line.substr(close + 1);
    }
    rest.erase(0, rest.find_first_not_of(' '));
    row.counts = rest != "not set";
    row.scale = row.counts ? std::strtod(rest.c_str(), nullptr) : 0;
    row.name = "Line" + std::to_string(number) + "_";
    for (char c : row.set ? (row.text.empty() ? std::string("empty") : row.text) : std::string("unset")) {
      row.name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    cases.push_back(row);
  }
  return cases;
}

class ScaledMsTable : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledMsTable, ScalesByAPositiveDecimalOnly) {
  const ScaleCase& row = GetParam();
  const DWORD expected = row.counts ? static_cast<DWORD>(std::lround(120000 * row.scale)) : 120000;
  EXPECT_EQ(ScaledMsBy(120000, row.set ? row.text.c_str() : nullptr), expected)
      << "scale \"" << (row.set ? row.text : "(not set)") << "\"";
}

INSTANTIATE_TEST_SUITE_P(TimeScale, ScaledMsTable, testing::ValuesIn(ReadCases()),
                         [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

TEST(TimeScale, TheCasesFileHasRowsOfBothKinds) {
  int counting = 0, notSet = 0;
  for (const ScaleCase& row : ReadCases()) (row.counts ? counting : notSet)++;
  EXPECT_GT(counting, 0);
  EXPECT_GT(notSet, 0);
}

// What milliseconds need beyond the shared rows: the nearest whole
// millisecond, and a limit that stays a finite wait.
TEST(TimeScale, RoundsToTheNearestAndStaysFinite) {
  // 250.5 ms, exact in binary on every build (x87 included): rounded up.
  EXPECT_EQ(ScaledMsBy(1002, "0.25"), 251u);
  EXPECT_EQ(ScaledMsBy(120000, "1000000000"), INFINITE - 1);
}

// ScaledMs reads the variable itself, under its exact name.
TEST(TimeScale, ScaledMsReadsTheVariable) {
  const char* saved = std::getenv("UPDATER_TEST_TIME_SCALE");
  const std::string restore = std::string("UPDATER_TEST_TIME_SCALE=") + (saved != nullptr ? saved : "");
  _putenv("UPDATER_TEST_TIME_SCALE=3");
  const DWORD scaled = ScaledMs(120000);
  _putenv(restore.c_str());
  EXPECT_EQ(scaled, 360000u);
}

}  // namespace
