// The class library's string shares its characters between copies: a change
// to one copy, through any of the ways to change it, never shows in another.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "classlib/AnsiString.h"

namespace {

struct ChangeCase {
  const char* name;
  std::function<void(AnsiString&)> change;
  std::string changed;
  friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }
};

class SharedCharacters : public testing::TestWithParam<ChangeCase> {};

TEST_P(SharedCharacters, AChangeStaysInTheChangedCopy) {
  const AnsiString original("C:\\data.ini");
  AnsiString copy = original;
  AnsiString alsoShared = copy;
  GetParam().change(copy);
  EXPECT_EQ(copy.str(), GetParam().changed);
  EXPECT_EQ(original.str(), "C:\\data.ini");
  EXPECT_EQ(alsoShared.str(), "C:\\data.ini");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SharedCharacters,
    testing::Values(ChangeCase{"Append", [](AnsiString& s) { s += "x"; }, "C:\\data.inix"},
                    ChangeCase{"AppendItself", [](AnsiString& s) { s += s; }, "C:\\data.iniC:\\data.ini"},
                    ChangeCase{"Shorten", [](AnsiString& s) { s.SetLength(2); }, "C:"},
                    ChangeCase{"InPlace", [](AnsiString& s) { std::memcpy(s.data(), "D", 1); }, "D:\\data.ini"},
                    ChangeCase{"Assign", [](AnsiString& s) { s = "E:"; }, "E:"}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST(SharedCharacters, AStringAloneAppendsItself) {
  AnsiString alone("ab");
  alone += alone;
  alone += alone;
  EXPECT_EQ(alone.str(), "abababab");
}

}  // namespace
