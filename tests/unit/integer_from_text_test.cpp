// The class library's integer conversion, and the version stamp read through
// it: which texts are integers of 32 bits, and which fall back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "classlib/SysUtils.h"
#include "fake_win32.h"
#include "stamp_texts.h"
#include "update/version_stamps.h"

namespace {

using StampTexts::IntegerCase;
using StampTexts::kInvalid;
using StampTexts::Repeat;

// A fallback that no valid row converts to, so a row that falls back cannot
// pass for one that converts.
constexpr int32_t kFallback = -777;

// Longer than any value the profile lookup delivers, so for the conversion alone.
const IntegerCase kBeyondTheLookup[] = {
    // However many zeros come first, the range is that of the value.
    {"ManyZerosThenMaximum", Repeat('0', 5000) + "2147483647", 2147483647},
    {"ManyZerosThenAboveMaximum", Repeat('0', 5000) + "2147483648", kInvalid},
    {"MinusManyZerosThenMinimum", "-" + Repeat('0', 5000) + "2147483648", INT32_MIN},
    {"MinusManyZerosThenBelowMinimum", "-" + Repeat('0', 5000) + "2147483649", kInvalid},
    {"ManyZerosAlone", Repeat('0', 5000), 0},
};

std::string CaseName(const testing::TestParamInfo<IntegerCase>& info) { return info.param.name; }

void ExpectConversion(const IntegerCase& c) {
  EXPECT_EQ(IntegerFromText(AnsiString(c.text), kFallback), c.value.value_or(kFallback));
  // The fallback is whatever the caller passes, the smallest integer included.
  EXPECT_EQ(IntegerFromText(AnsiString(c.text), INT32_MIN), c.value.value_or(INT32_MIN));
}

class IntegerText : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerText, ConvertsOrFallsBack) { ExpectConversion(GetParam()); }

// The same text as the value of [VERSION] VERSION=, through the profile
// lookup: the stamp, or 0 for every text that is not an integer.
TEST_P(IntegerText, IsTheVersionStampOfThatValue) {
  ResetFake();
  const IntegerCase& c = GetParam();
  Fake().profiles["C:\\data.ini"] = c.text;
  EXPECT_EQ(ReadVersionStamp("C:\\data.ini"), c.value.value_or(0));
}

INSTANTIATE_TEST_SUITE_P(Texts, IntegerText, testing::ValuesIn(StampTexts::kStampTexts), CaseName);

class LongIntegerText : public testing::TestWithParam<IntegerCase> {};

TEST_P(LongIntegerText, ConvertsOrFallsBack) { ExpectConversion(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Texts, LongIntegerText, testing::ValuesIn(kBeyondTheLookup), CaseName);

}  // namespace
