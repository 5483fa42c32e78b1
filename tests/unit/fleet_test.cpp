// The workstation check's outcome line, the reader that takes each such line
// from the fleet's share as untrusted input, and the summary of a folder of
// them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check/fleet.h"
#include "check/outcome.h"
#include "check/reasons.h"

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

// The example line with the first `from` replaced by `to`.
std::string Changed(const std::string& from, const std::string& to) {
  std::string line = kExampleLine;
  const std::size_t at = line.find(from);
  if (at == std::string::npos) ADD_FAILURE() << "not in the example line: " << from;
  return at == std::string::npos ? line : line.replace(at, from.size(), to);
}

std::string Repeat(const std::string& text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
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

TEST(OutcomeLine, ReadsBackAsTheOutcomeWritten) {
  std::vector<Outcome> outcomes(4, Example());
  outcomes[1].verdict = "would-fail";
  outcomes[1].reasons = {"delivered-stamp-not-a-number", "staging-file-present", "backup-beside", "run-under-way"};
  outcomes[1].delivered = INT32_MIN;
  outcomes[1].installed = INT32_MAX;
  outcomes[1].left = {"E:\\APP\\FIREWALL\\instfire.new", "C:\\data.ini"};
  outcomes[2].verdict = "not-applicable";
  outcomes[2].reasons = {"not-zemo"};
  outcomes[2].delivered.reset();
  outcomes[2].installed.reset();
  outcomes[2].view = "one view";
  outcomes[2].updaterVersion = "";
  outcomes[3].computer = "J\xC3\xA9r\xC3\xB4me-PC\xF0\x9F\x98\x80";
  outcomes[3].account = std::string("a\"b\\c\r\n\t\x01\x7f", 11) + std::string(1, '\0') + "/";
  outcomes[3].view = "64-bit";
  for (const Outcome& outcome : outcomes) {
    const ParsedOutcome parsed = ParseOutcomeLine(OutcomeLine(outcome));
    ASSERT_TRUE(parsed.outcome) << parsed.rejected << "\n" << OutcomeLine(outcome);
    EXPECT_EQ(*parsed.outcome, outcome) << OutcomeLine(outcome);
  }
}

struct LineCase {
  const char* name;
  std::string line;
  std::string cause;
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

class RejectedLines : public testing::TestWithParam<LineCase> {};

TEST_P(RejectedLines, SayWhy) {
  const ParsedOutcome parsed = ParseOutcomeLine(GetParam().line);
  EXPECT_FALSE(parsed.outcome);
  EXPECT_EQ(parsed.rejected, GetParam().cause);
}

const std::string kDeep = Repeat("[", 20) + Repeat("]", 20);

INSTANTIATE_TEST_SUITE_P(
    Lines, RejectedLines,
    testing::Values(
        // What is not one line of JSON.
        LineCase{"Empty", "", "empty"},
        LineCase{"CutShort", kExampleLine.substr(0, kExampleLine.size() - 1), "cut short"},
        LineCase{"CutInAString", kExampleLine.substr(0, 30), "cut short"},
        LineCase{"CutInAWord", Changed("\"left\":[]}", "\"left\":nu"), "cut short"},
        LineCase{"CutAfterAHighSurrogate", R"({"computer":"\ud83d)", "cut short"},
        LineCase{"TrailingGarbage", kExampleLine + "x", "text after the object"},
        LineCase{"TwoObjects", kExampleLine + kExampleLine, "text after the object"},
        LineCase{"TwoLines", kExampleLine + "\n" + kExampleLine, "more than one line"},
        LineCase{"TwoLineEnds", kExampleLine + "\n\n", "more than one line"},
        LineCase{"CarriageReturnInside", Changed(",\"view\"", "\r,\"view\""), "more than one line"},
        LineCase{"Utf16", "\xFF\xFE{\0", "UTF-16 text"},
        LineCase{"Utf8ByteOrderMark", "\xEF\xBB\xBF" + kExampleLine, "a UTF-8 byte-order mark"},
        LineCase{"RawUtf8InAString", Changed("WS-0042", "J\xC3\xA9r\xC3\xB4me"), "not ASCII"},
        LineCase{"SingleQuotes", Changed("\"WS-0042\"", "'WS-0042'"), "not JSON"},
        LineCase{"TrailingComma", Changed("\"left\":[]", "\"left\":[\"a\",]"), "not JSON"},
        LineCase{"MissingColon", Changed("\"view\":", "\"view\" "), "not JSON"},
        LineCase{"LeadingZero", Changed("\"delivered\":4", "\"delivered\":04"), "not JSON"},
        LineCase{"PlusSign", Changed("\"delivered\":4", "\"delivered\":+4"), "not JSON"},
        LineCase{"DeepNesting", Changed("\"left\":[]", "\"left\":" + kDeep), "nested deeper than 16"},
        // Strings.
        LineCase{"UnknownEscape", Changed("CORP\\\\jdoe", "CORP\\jdoe"), "a bad escape in a string"},
        LineCase{"ShortHexEscape", Changed("WS-0042", "WS-\\u004"), "a bad escape in a string"},
        LineCase{"HighSurrogateAlone", Changed("WS-0042", "WS-\\ud83d"), "a lone surrogate in a string"},
        LineCase{"HighSurrogateThenLetter", Changed("WS-0042", "\\ud83d\\u0041"), "a lone surrogate in a string"},
        LineCase{"TwoHighSurrogates", Changed("WS-0042", "\\ud83d\\ud83d"), "a lone surrogate in a string"},
        LineCase{"LowSurrogateAlone", Changed("WS-0042", "\\ude00WS"), "a lone surrogate in a string"},
        LineCase{"RawTab", Changed("WS-0042", "WS\t0042"), "a control character in a string"},
        // Numbers.
        LineCase{"AboveInt32", Changed("\"delivered\":4", "\"delivered\":2147483648"), "a number outside 32 bits"},
        LineCase{"BelowInt32", Changed("\"installed\":3", "\"installed\":-2147483649"), "a number outside 32 bits"},
        LineCase{"ManyDigits", Changed("\"delivered\":4", "\"delivered\":" + Repeat("9", 400)),
                 "a number outside 32 bits"},
        LineCase{"Fraction", Changed("\"delivered\":4", "\"delivered\":4.0"), "a number that is not whole"},
        LineCase{"Exponent", Changed("\"delivered\":4", "\"delivered\":4e0"), "a number that is not whole"},
        // JSON, but not format 1. A key twice is rejected: which one a reader
        // takes differs from reader to reader.
        LineCase{"NotAnObject", "[" + kExampleLine + "]", "not an object"},
        LineCase{"KeyTwice", Changed("\"format\":1,", "\"format\":1,\"format\":1,"), "a key twice"},
        LineCase{"ComputerTwice", Changed("\"account\"", "\"computer\":\"WS-0001\",\"account\""), "a key twice"},
        LineCase{"UnknownKey", Changed("\"left\":[]", "\"left\":[],\"extra\":0"), "a key not of format 1"},
        LineCase{"KeyInOtherCase", Changed("\"view\"", "\"View\""), "a key not of format 1"},
        LineCase{"OtherFormat", Changed("\"format\":1", "\"format\":2"), "not format 1"},
        LineCase{"FormatAsText", Changed("\"format\":1", "\"format\":\"1\""), "not format 1"},
        LineCase{"NoFormat", Changed("\"format\":1,", ""), "no \"format\""},
        LineCase{"NoComputer", Changed("\"computer\":\"WS-0042\",", ""), "no \"computer\""},
        LineCase{"NoLeft", Changed(",\"left\":[]", ""), "no \"left\""},
        LineCase{"ComputerANumber", Changed("\"WS-0042\"", "42"), "\"computer\" not a string"},
        LineCase{"UpdaterNull", Changed("\"updater\":\"1.0.0.0\"", "\"updater\":null"), "\"updater\" not a string"},
        LineCase{"StampAsText", Changed("\"delivered\":4", "\"delivered\":\"4\""),
                 "\"delivered\" not a number or null"},
        LineCase{"StampTrue", Changed("\"installed\":3", "\"installed\":true"), "\"installed\" not a number or null"},
        LineCase{"ReasonsAString", Changed("[\"would-install\"]", "\"would-install\""),
                 "\"reasons\" not a list of strings"},
        LineCase{"LeftHoldsANumber", Changed("\"left\":[]", "\"left\":[\"C:\\\\data.ini\",1]"),
                 "\"left\" not a list of strings"},
        LineCase{"LeftNested", Changed("\"left\":[]", "\"left\":[[]]"), "\"left\" not a list of strings"},
        LineCase{"UnknownVerdict", Changed("\"verdict\":\"would-install\"", "\"verdict\":\"installed\""),
                 "an unknown verdict"},
        LineCase{"NoteAsVerdict", Changed("\"verdict\":\"would-install\"", "\"verdict\":\"note\""),
                 "an unknown verdict"},
        LineCase{"UnknownView", Changed("32-bit", "32bit"), "an unknown view"},
        LineCase{"NoReason", Changed("[\"would-install\"]", "[]"), "no reason"},
        LineCase{"UnknownReason", Changed("[\"would-install\"]", "[\"would-install\",\"cosmic-rays\"]"),
                 "an unknown reason code"},
        LineCase{"FirstReasonOfAnotherVerdict", Changed("[\"would-install\"]", "[\"not-zemo\"]"),
                 "a first reason not of the verdict"},
        LineCase{"NoteFirst", Changed("[\"would-install\"]", "[\"lone-backup\",\"would-install\"]"),
                 "a first reason not of the verdict"},
        LineCase{"SecondVerdictReason", Changed("[\"would-install\"]", "[\"would-install\",\"tool-folder-missing\"]"),
                 "a reason after the first that is not a note"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

class AcceptedLines : public testing::TestWithParam<LineCase> {};

// Each row's line reads as the example's outcome: the row's cause column is unused.
TEST_P(AcceptedLines, ReadAsTheExample) {
  const ParsedOutcome parsed = ParseOutcomeLine(GetParam().line);
  ASSERT_TRUE(parsed.outcome) << parsed.rejected;
  EXPECT_EQ(*parsed.outcome, Example());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AcceptedLines,
    testing::Values(
        // A logon script's redirection ends the check's output with a line end.
        LineCase{"LineFeed", kExampleLine + "\n", ""}, LineCase{"CarriageReturnLineFeed", kExampleLine + "\r\n", ""},
        LineCase{"BlanksBetweenTokens",
                 " { \"format\" :\t1 , " + kExampleLine.substr(12, kExampleLine.size() - 13) + " } ", ""},
        LineCase{"KeysInAnotherOrder", "{" + kExampleLine.substr(12, kExampleLine.size() - 13) + ",\"format\":1}", ""},
        LineCase{"EscapesForPlainCharacters", Changed("WS-0042", "\\u0057S\\u002d0042"), ""}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

Outcome Of(const std::string& computer, const std::string& verdict, const std::vector<std::string>& reasons) {
  Outcome outcome = Example();
  outcome.computer = computer;
  outcome.verdict = verdict;
  outcome.reasons = reasons;
  return outcome;
}

FleetFile File(const std::string& name, const std::string& bytes) { return FleetFile{name, bytes}; }
FleetFile File(const std::string& name, const Outcome& outcome) { return File(name, OutcomeLine(outcome)); }

// A machine's own line, padded with blanks before its closing brace to size bytes.
std::string PaddedLine(const std::string& computer, std::size_t size) {
  std::string line = OutcomeLine(Of(computer, "up-to-date", {"up-to-date"}));
  line.insert(line.size() - 1, size - line.size(), ' ');
  return line;
}

// A fleet in every state, with files that are not counted and machines with
// hostile names, and the whole summary of it.
TEST(FleetSummary, CountsEachMachineOnceAndNamesWhatItDoesNotCount) {
  const std::string hostile = "\x1b[2J\r\n  would fail        0 machines";
  const std::string longName(300, 'A');
  FleetFile cut = File("WS-0012.json", PaddedLine("WS-0012", kFleetLineLimit));
  cut.cut = true;
  FleetFile unread = File("WS-0013.json", "");
  unread.unread = true;
  const std::vector<FleetFile> files = {
      File("WS-0001.json", Of("WS-0001", "up-to-date", {"up-to-date"})),
      // The computer's name in another case than the file's is the same machine.
      File("ws-0002.json", Of("WS-0002", "would-install", {"would-install"})),
      File("WS-0003.json", Of("WS-0003", "would-fail", {"tool-folder-missing", "lone-backup"})),
      File("WS-0004.json", Of("WS-0004", "would-fail", {"installed-read-only"})),
      File("WS-0005.json", Of("WS-0005", "not-applicable", {"not-zemo"})),
      File("WS-0006.json", OutcomeLine(Of("ws-0006", "not-applicable", {"not-registered"})) + "\r\n"),
      File("WS-0007.json", Of("WS-0007", "would-fail", {"tool-folder-missing", "work-file-left", "lone-backup"})),
      File("WS-0008.json", Of("WS-0008", "up-to-date", {"up-to-date", "staging-file-present", "staging-file-present"})),
      File("WS-0010.json", Of("WS-0001", "would-fail", {"platform-key-denied"})),
      File("WS-0009.json", Of("WS-0009", "up-to-date", {"up-to-date"})),
      File("ws-0009.json", Of("ws-0009", "would-fail", {"tool-folder-missing"})),
      File("WS-0011.json", PaddedLine("WS-0011", kFleetLineLimit)),
      cut,
      unread,
      File("WS-0014.json", OutcomeLine(Example()).substr(0, 40)),
      File("WS-0015.json", "{\"format\":2}"),
      File("notes.txt", Of("notes", "up-to-date", {"up-to-date"})),
      File(".json", Of("", "up-to-date", {"up-to-date"})),
      File(hostile + ".json", Of(hostile, "would-fail", {"tool-folder-missing"})),
      File("X, WS-0004.json", Of("X, WS-0004", "would-fail", {"installed-read-only"})),
      File(longName + ".json", Of(longName, "up-to-date", {"up-to-date", "lone-backup"})),
  };
  const std::string expected =
      "Updater check of the fleet: 21 files, 12 machines counted\n"
      "  up to date        4 machines\n"
      "  would install     1 machine\n"
      "  not applicable    2 machines (not-zemo 1, not-registered 1)\n"
      "  would fail        5 machines\n"
      "  not counted       9 files\n"
      "Would fail, machines per reason:\n"
      "  tool-folder-missing (3): \"\\x1B[2J\\x0D\\x0A  would fail        0 mac\"... (36 bytes), WS-0003, WS-0007\n"
      "  installed-read-only (2): WS-0004, \"X\\x2C WS-0004\"\n"
      "Notes, machines per note:\n"
      "  staging-file-present (1): WS-0008\n"
      "  lone-backup (3): \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"... (300 bytes), WS-0003, WS-0007\n"
      "  work-file-left (1): WS-0007\n"
      "Not counted, files per cause:\n"
      "  claims another machine (1): WS-0010.json\n"
      "  could not be read (1): WS-0013.json\n"
      "  cut short (1): WS-0014.json\n"
      "  not format 1 (1): WS-0015.json\n"
      "  not named NAME.json (2): .json, notes.txt\n"
      "  over 64 KiB (1): WS-0012.json\n"
      "  two files for one machine (2): WS-0009.json, ws-0009.json\n";
  EXPECT_EQ(FleetSummary(files), expected);
  // The order the folder lists its files in says nothing.
  EXPECT_EQ(FleetSummary(std::vector<FleetFile>(files.rbegin(), files.rend())), expected);
}

TEST(FleetSummary, OfNoFiles) {
  EXPECT_EQ(FleetSummary({}), "Updater check of the fleet: 0 files, 0 machines counted\n"
                              "  up to date        0 machines\n"
                              "  would install     0 machines\n"
                              "  not applicable    0 machines\n"
                              "  would fail        0 machines\n"
                              "  not counted       0 files\n");
}

// A reason that hundreds of machines share: the list goes on over
// continuation lines, every name whole and once, in order.
TEST(FleetSummary, ALongListWrapsBetweenNames) {
  std::vector<FleetFile> files;
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    std::string name = "WS-" + std::to_string(1000 + i);
    if (i % 7 == 0) name += "-" + std::string(40, 'L');
    files.push_back(File(name + ".json", Of(name, "would-fail", {"tool-program-missing"})));
    names.push_back(name);
  }
  std::istringstream text(FleetSummary(files));
  std::string line, listed;
  bool inList = false;
  int lines = 0;
  while (std::getline(text, line)) {
    EXPECT_LE(line.size(), 120u) << line;
    if (line.rfind("  tool-program-missing (300): ", 0) == 0) {
      inList = true;
      listed = line.substr(30);
      ++lines;
    } else if (inList && line.rfind("    ", 0) == 0) {
      listed += " " + line.substr(4);
      ++lines;
    } else {
      inList = false;
    }
  }
  EXPECT_GT(lines, 1);
  std::string expected;
  for (const std::string& name : names) expected += (expected.empty() ? "" : ", ") + name;
  EXPECT_EQ(listed, expected);
}

TEST(FleetSummary, AFolderNotListedIsNamedWithItsError) {
  EXPECT_EQ(FleetFolderNotListed("\\\\server\\fleet\\\xE9t\xE9\\*.json", 53),
            "Updater check of the fleet: \\\\server\\fleet\\\\xE9t\\xE9\\*.json cannot be listed (Windows error 53)\n");
}

// Every reason code gives one of the verdicts the summary counts, or is a
// note, and reads back in its place in a line.
TEST(ReasonCodes, EachGivesAVerdictTheSummaryCountsOrIsANote) {
  const std::set<std::string> verdicts = {"up-to-date", "would-install", "not-applicable", "would-fail"};
  std::set<std::string> codes;
  for (std::size_t i = 0; i < kReasonCodeCount; ++i) {
    const ReasonCode& reason = kReasonCodes[i];
    EXPECT_TRUE(codes.insert(reason.code).second) << "twice: " << reason.code;
    const bool note = std::string(reason.verdict) == "note";
    EXPECT_EQ(note, reason.exitCode == -1) << reason.code;
    EXPECT_TRUE(note || verdicts.count(reason.verdict) == 1) << reason.code << ": " << reason.verdict;
    const Outcome outcome = note ? Of("WS-0042", "would-install", {"would-install", reason.code})
                                 : Of("WS-0042", reason.verdict, {reason.code});
    EXPECT_TRUE(ParseOutcomeLine(OutcomeLine(outcome)).outcome) << reason.code;
    EXPECT_EQ(FindReasonCode(reason.code), &reason);
  }
  EXPECT_EQ(FindReasonCode("cosmic-rays"), nullptr);
}

}  // namespace
