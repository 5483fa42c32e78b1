// The workstation check's outcome line.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "check/outcome.h"

namespace {

const std::string kExampleLine =
    R"({"format":1,"computer":"WS-0042","account":"CORP\\jdoe","view":"32-bit","check":"1.0.0.0",)"
    R"("updater":"1.0.0.0","verdict":"would-install","delivered":4,"installed":3,"reasons":["would-install"],)"
    R"("left":[]})";

Outcome Example() {
  Outcome outcome;
  outcome.computer = "WS-0042";
  outcome.account = "CORP\\jdoe";
  outcome.view = "32-bit";
  outcome.checkVersion = "1.0.0.0";
  outcome.updaterVersion = "1.0.0.0";
  outcome.verdict = "would-install";
  outcome.delivered = 4;
  outcome.installed = 3;
  outcome.reasons = {"would-install"};
  return outcome;
}

TEST(OutcomeLine, WritesTheFormatsKeysInOrderOnOneLine) {
  EXPECT_EQ(OutcomeLine(Example()), kExampleLine);
  Outcome killed = Example();
  killed.verdict = "would-fail";
  killed.delivered.reset();
  killed.installed.reset();
  killed.reasons = {"installed-read-only", "lone-backup", "work-file-left"};
  killed.left = {"E:\\APP\\FIREWALL\\instfire.bak", "C:\\data.ini"};
  killed.updaterVersion = "";
  EXPECT_EQ(OutcomeLine(killed),
            R"({"format":1,"computer":"WS-0042","account":"CORP\\jdoe","view":"32-bit","check":"1.0.0.0",)"
            R"("updater":"","verdict":"would-fail","delivered":null,"installed":null,)"
            R"("reasons":["installed-read-only","lone-backup","work-file-left"],)"
            R"("left":["E:\\APP\\FIREWALL\\instfire.bak","C:\\data.ini"]})");
}

struct EscapeCase {
  const char* name;
  std::string text;     // UTF-8, or not
  std::string written;  // between the quotation marks
  friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
};

class OutcomeLineEscapes : public testing::TestWithParam<EscapeCase> {};

TEST_P(OutcomeLineEscapes, EveryCharacterOutsidePrintableAsciiIsEscaped) {
  Outcome outcome = Example();
  outcome.account = GetParam().text;
  const std::string line = OutcomeLine(outcome);
  EXPECT_NE(line.find("\"account\":\"" + GetParam().written + "\",\"view\""), std::string::npos) << line;
  for (const char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int{static_cast<unsigned char>(c)};
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OutcomeLineEscapes,
    testing::Values(EscapeCase{"QuoteAndBackslash", "say \"hi\" C:\\x", R"(say \"hi\" C:\\x)"},
                    EscapeCase{"LineEndsAndTab", "a\r\nb\tc", R"(a\r\nb\tc)"},
                    EscapeCase{"OtherControls", std::string("\x01\x1b[2J\x1f\x7f", 7) + std::string(1, '\0'),
                               R"(\u0001\u001b[2J\u001f\u007f\u0000)"},
                    EscapeCase{"TwoByteUtf8", "J\xC3\xA9r\xC3\xB4me", R"(J\u00e9r\u00f4me)"},
                    EscapeCase{"ThreeByteUtf8", "\xE2\x82\xAC", R"(\u20ac)"},
                    EscapeCase{"BeyondTheBasicPlaneAsASurrogatePair", "\xF0\x9F\x98\x80", R"(\ud83d\ude00)"},
                    EscapeCase{"AnsiByteNotUtf8", "J\xE9rome", R"(J\ufffdrome)"},
                    EscapeCase{"OverlongSlash", "\xC0\xAF", R"(\ufffd\ufffd)"},
                    EscapeCase{"EncodedSurrogate", "\xED\xA0\x80", R"(\ufffd\ufffd\ufffd)"},
                    EscapeCase{"SequenceCutShort", "\xE2\x82", R"(\ufffd\ufffd)"},
                    EscapeCase{"BeyondUnicode", "\xF4\x90\x80\x80", R"(\ufffd\ufffd\ufffd\ufffd)"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(OutcomeLine, StampsAreSigned32BitOrNull) {
  struct Row {
    std::optional<int32_t> stamp;
    const char* written;
  };
  for (const Row& row :
       {Row{INT32_MIN, "-2147483648"}, Row{INT32_MAX, "2147483647"}, Row{0, "0"}, Row{std::nullopt, "null"}}) {
    Outcome outcome = Example();
    outcome.delivered = row.stamp;
    EXPECT_NE(OutcomeLine(outcome).find(std::string("\"delivered\":") + row.written + ",\"installed\":3,"),
              std::string::npos)
        << row.written;
  }
}

}  // namespace
