// Every wait and limit of the system and Win32 tests goes through ScaledMs:
// a scale read wrongly leaves each of them at the quiet machine's value, and
// every test still passes there. The same cases as scripts/time-scale.sh's
// table (tests/machinery/time_scale_test.sh), so both read a scale alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "updater_driver.h"

namespace {

struct ScaleCase {
  const char* name;
  const char* scale;  // nullptr: UPDATER_TEST_TIME_SCALE not set
  DWORD ms;
  DWORD expected;
  friend void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }
};

const ScaleCase kScaleCases[] = {
    {"NotSet", nullptr, 120000, 120000},
    {"Empty", "", 120000, 120000},
    {"Whole", "3", 120000, 360000},
    {"Decimal", "1.5", 120000, 180000},
    {"BelowOne", "0.25", 120000, 30000},
    {"LeadingPoint", ".5", 120000, 60000},
    {"TrailingPoint", "5.", 120000, 600000},
    // 250.5 ms, exact in binary on every build (x87 included): rounded up.
    {"RoundedToNearest", "0.25", 1002, 251},
    {"Zero", "0", 120000, 120000},
    {"Negative", "-2", 120000, 120000},
    {"Word", "abc", 120000, 120000},
    {"NumberThenWord", "3abc", 120000, 120000},
    {"Exponent", "1e3", 120000, 120000},
    {"Infinity", "inf", 120000, 120000},
    {"NotANumber", "nan", 120000, 120000},
    {"LeadingBlank", " 2", 120000, 120000},
    {"TwoPoints", "1.2.3", 120000, 120000},
    {"PointAlone", ".", 120000, 120000},
    {"BeyondADword", "1000000000", 120000, INFINITE - 1},
};

class ScaledMsTable : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledMsTable, ScalesByAPositiveDecimalOnly) {
  const ScaleCase& row = GetParam();
  EXPECT_EQ(ScaledMsBy(row.ms, row.scale), row.expected)
      << row.name << ": scale \"" << (row.scale ? row.scale : "(not set)") << "\"";
}

INSTANTIATE_TEST_SUITE_P(TimeScale, ScaledMsTable, testing::ValuesIn(kScaleCases),
                         [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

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
