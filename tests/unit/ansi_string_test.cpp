// The class library's string: its characters at the bounds (the first, the
// last, one past it), and shared between copies: a change to one copy,
// through any of the ways to change it, never shows in another.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "classlib/AnsiString.h"
#include "fake_win32.h"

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

// Copying a string, and so raising an exception that carries one, needs no
// memory: with memory exhausted the message still reaches the failure display.
TEST(SharedCharacters, ACopyAndAnExceptionCarryingItNeedNoMemory) {
  const AnsiString message("M\xE9moire insuffisante");
  EXPECT_EQ(AllocationsOf([&] {
              AnsiString copy = message;
              const EOutOfMemory raised(copy);
              const Exception caught = raised;
              // The very characters of the original, not a copy of them.
              EXPECT_EQ(static_cast<const void*>(caught.Message.c_str()), message.c_str());
            }),
            0);
}

TEST(SharedCharacters, AStringAloneAppendsItself) {
  AnsiString alone("ab");
  alone += alone;
  alone += alone;
  EXPECT_EQ(alone.str(), "abababab");
}

// What each operation gives at the first character, the last one and past
// it. One-character strings are real: a tool command line or a command-line
// tail may be one character long.
struct BoundCase {
  const char* name;
  std::function<std::string()> result;
  std::string expected;
  friend void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }
};

class Bounds : public testing::TestWithParam<BoundCase> {};

TEST_P(Bounds, HoldAtTheFirstAndLastCharacterAndPastIt) { EXPECT_EQ(GetParam().result(), GetParam().expected); }

std::string AfterSetLength(const char* text, int length) {
  AnsiString s(text);
  s.SetLength(length);
  return s.str();
}

INSTANTIATE_TEST_SUITE_P(
    Operations, Bounds,
    testing::Values(
        BoundCase{"SubStringOfTheOnlyCharacter", [] { return AnsiString("E").SubString(1, 1).str(); }, "E"},
        BoundCase{"SubStringOfTheFirstCharacter", [] { return AnsiString("abc").SubString(1, 1).str(); }, "a"},
        BoundCase{"SubStringOfTheLastCharacter", [] { return AnsiString("abc").SubString(3, 1).str(); }, "c"},
        BoundCase{"SubStringRunningPastTheEnd", [] { return AnsiString("abc").SubString(2, 5).str(); }, "bc"},
        BoundCase{"SubStringOfTheWhole", [] { return AnsiString("abc").SubString(1, 3).str(); }, "abc"},
        BoundCase{"SubStringPastTheEnd", [] { return AnsiString("abc").SubString(4, 1).str(); }, ""},
        BoundCase{"SubStringOfNoCharacters", [] { return AnsiString("abc").SubString(1, 0).str(); }, ""},
        BoundCase{"SubStringOfTheEmptyString", [] { return AnsiString().SubString(1, 1).str(); }, ""},
        // Below the first character the run time starts at the first, and
        // the count is not shortened by the distance.
        BoundCase{"SubStringFromIndexZero", [] { return AnsiString("abc").SubString(0, 2).str(); }, "ab"},
        BoundCase{"SubStringFromANegativeIndex", [] { return AnsiString("abc").SubString(-5, 1).str(); }, "a"},
        BoundCase{"SetLengthToOne", [] { return AfterSetLength("abc", 1); }, "a"},
        BoundCase{"SetLengthToTheLength", [] { return AfterSetLength("abc", 3); }, "abc"},
        BoundCase{"SetLengthToZero", [] { return AfterSetLength("abc", 0); }, ""},
        // Longer: the characters kept, one more after them.
        BoundCase{"SetLengthPastTheLength",
                  [] {
                    return std::to_string(AfterSetLength("abc", 4).size()) + " " +
                           AfterSetLength("abc", 4).substr(0, 3);
                  },
                  "4 abc"},
        BoundCase{"IndexOfTheOnlyCharacter", [] { return std::string(1, AnsiString("E")[1]); }, "E"},
        BoundCase{"IndexOfTheFirstCharacter", [] { return std::string(1, AnsiString("abc")[1]); }, "a"},
        BoundCase{"IndexOfTheLastCharacter", [] { return std::string(1, AnsiString("abc")[3]); }, "c"},
        // One past the last reads the terminating NUL: the tool directory
        // looks at the first character of a tool command line before its length.
        BoundCase{"IndexPastTheLastCharacter", [] { return std::string(1, AnsiString("abc")[4]); },
                  std::string(1, '\0')},
        BoundCase{"IndexOfTheEmptyString", [] { return std::string(1, AnsiString()[1]); }, std::string(1, '\0')}),
    [](const testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

}  // namespace
