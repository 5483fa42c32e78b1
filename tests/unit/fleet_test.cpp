// The workstation check's outcome line, the reader that takes each such line
// from the fleet's share as untrusted input (in the encodings admins' tools
// write), and the summary of a folder of them: its counting, its text and
// its export.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check/reasons.h"
#include "fleet/json.h"
#include "fleet/outcome.h"
#include "fleet/summary.h"

namespace {

// The raw string keeps JSON's own escapes, so the two backslashes in CORP\\jdoe stand for a single
// one in the account. The rows below cut and patch this text by position and by exact fragment, so
// a change to its start, its spacing or its key order has to be carried into them.
const std::string kExampleLine =
    R"({"format":2,"written":"2027-01-03T08:15:00Z","computer":"WS-0042","account":"CORP\\jdoe","view":"32-bit",)"
    R"("check":"1.0.0.0","updater":"1.0.0.0","verdict":"would-install","delivered":4,"installed":3,)"
    R"("reasons":["would-install"],"left":[],"run":null})";
// The same outcome as a line of the format before, which did not say when it
// was written or what a run did.
const std::string kFormat1Line =
    R"({"format":1,"computer":"WS-0042","account":"CORP\\jdoe","view":"32-bit","check":"1.0.0.0",)"
    R"("updater":"1.0.0.0","verdict":"would-install","delivered":4,"installed":3,"reasons":["would-install"],)"
    R"("left":[]})";

// Must stay field for field the outcome that kExampleLine spells out, since tests compare the two
// in both directions. The run is left unset, which the line writes as null. Tests copy this
// outcome and change only the fields they are about.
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
  outcome.written = "2027-01-03T08:15:00Z";
  return outcome;
}

// The example line with the first `from` replaced by `to`.
std::string Changed(const std::string& from, const std::string& to) {
  // Works on a copy, so the shared example stays as it is for the next row.
  std::string line = kExampleLine;
  // Finds the first match only. The text "would-install" stands in the line twice, as the verdict
  // and as the reason, so rows that mean the verdict include its key and rows that mean the reason
  // include the square brackets.
  const std::size_t at = line.find(from);
  if (at == std::string::npos) ADD_FAILURE() << "not in the example line: " << from;
  // A missing fragment gives the line back unchanged, because replace at npos would throw
  // std::out_of_range. The failure added above then names the fragment that no longer matches.
  return at == std::string::npos ? line : line.replace(at, from.size(), to);
}

// ASCII text as UTF-16, each character two bytes, the low one first or last.
std::string Utf16Le(const std::string& ascii) {
  // The braces build a two-character string from a list, which keeps the zero byte; a plain
  // literal would end at it. The high byte is always zero, so this holds for ASCII alone: 'W'
  // becomes 57 00. Text beyond ASCII has its bytes spelled out where it is needed.
  std::string bytes;
  for (const char c : ascii) bytes += std::string{c, '\0'};
  return bytes;
}
// The byte order mark is not added, in either order: callers put FF FE or FE FF in front
// themselves, which lets a row have the mark with nothing after it.
std::string Utf16Be(const std::string& ascii) {
  std::string bytes;
  for (const char c : ascii) bytes += std::string{'\0', c};
  return bytes;
}

// A count of zero gives the empty string. The callers use it for brackets nested 20 deep and for a
// number of 400 digits.
std::string Repeat(const std::string& text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

// Compares whole lines, so key order, spacing and the form of each empty value are all fixed. The
// second outcome takes the other form of each optional field: unset stamps become null, and a run
// that is set becomes a string.
TEST(OutcomeLine, WritesTheFormatsKeysInOrderOnOneLine) {
  EXPECT_EQ(OutcomeLine(Example()), kExampleLine);
  Outcome killed = Example();
  killed.verdict = "would-fail";
  killed.delivered.reset();
  killed.installed.reset();
  killed.reasons = {"installed-read-only", "lone-backup", "work-file-left"};
  killed.left = {"E:\\APP\\FIREWALL\\instfire.bak", "C:\\data.ini"};
  // An updater version that is not known is written as an empty string and not as null; the reader
  // rejects null for this key, as the UpdaterNull row shows.
  killed.updaterVersion = "";
  killed.run = "installed-tool-not-restarted";
  EXPECT_EQ(
      OutcomeLine(killed),
      R"({"format":2,"written":"2027-01-03T08:15:00Z","computer":"WS-0042","account":"CORP\\jdoe",)"
      R"("view":"32-bit","check":"1.0.0.0","updater":"","verdict":"would-fail","delivered":null,"installed":null,)"
      R"("reasons":["installed-read-only","lone-backup","work-file-left"],)"
      R"("left":["E:\\APP\\FIREWALL\\instfire.bak","C:\\data.ini"],"run":"installed-tool-not-restarted"})");
}

// One text and the escaped form it must take in a line. The text need not be valid UTF-8, because
// names can reach the writer as bytes of another encoding.
struct EscapeCase {
  const char* name;
  std::string text;     // UTF-8, or not
  std::string written;  // between the quotation marks
  friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
};

class OutcomeLineEscapes : public testing::TestWithParam<EscapeCase> {};

// The account field carries the text, but the rule holds for the line as a whole, so the last
// check walks over all its bytes.
TEST_P(OutcomeLineEscapes, EveryCharacterOutsidePrintableAsciiIsEscaped) {
  Outcome outcome = Example();
  outcome.account = GetParam().text;
  const std::string line = OutcomeLine(outcome);
  // The search runs from the opening quotation mark through to the next key. A value with
  // something extra before or after the expected escape therefore does not match.
  EXPECT_NE(line.find("\"account\":\"" + GetParam().written + "\",\"view\""), std::string::npos) << line;
  // Bytes from 0x80 up fail whichever way the platform signs char: as negative numbers they fall
  // below 0x20, as positive ones they lie above 0x7E. The cast makes the message print the byte as
  // 0 to 255.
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

// The two ends of the range show that no digit or sign is lost, and the row with 0 that a stamp of
// zero is not taken for an absent one, which is null.
TEST(OutcomeLine, StampsAreSigned32BitOrNull) {
  struct Row {
    std::optional<int32_t> stamp;
    const char* written;
  };
  for (const Row& row :
       {Row{INT32_MIN, "-2147483648"}, Row{INT32_MAX, "2147483647"}, Row{0, "0"}, Row{std::nullopt, "null"}}) {
    Outcome outcome = Example();
    outcome.delivered = row.stamp;
    // Taking in the comma and the next key pins the end of the number: a longer one that merely
    // starts with the expected digits would not match.
    EXPECT_NE(OutcomeLine(outcome).find(std::string("\"delivered\":") + row.written + ",\"installed\":3,"),
              std::string::npos)
        << row.written;
  }
}

// Writer and reader are checked against each other, so a field that either of them drops or alters
// shows up as a difference. The first of the four outcomes stays the plain example; the others
// vary verdict, stamps, view and text.
TEST(OutcomeLine, ReadsBackAsTheOutcomeWritten) {
  std::vector<Outcome> outcomes(4, Example());
  outcomes[1].verdict = "would-fail";
  outcomes[1].reasons = {"delivered-stamp-not-a-number", "staging-file-present", "backup-beside", "run-under-way"};
  // The extreme stamps have to survive the reader's own range check, which turns away 2147483648
  // and -2147483649 in the rows further down.
  outcomes[1].delivered = INT32_MIN;
  outcomes[1].installed = INT32_MAX;
  outcomes[1].left = {"E:\\APP\\FIREWALL\\instfire.new", "C:\\data.ini"};
  outcomes[2].verdict = "not-applicable";
  outcomes[2].reasons = {"not-zemo"};
  outcomes[2].delivered.reset();
  outcomes[2].installed.reset();
  outcomes[2].view = "one view";
  outcomes[2].updaterVersion = "";
  // Letters of two bytes and a character of four, so the reader has to join a surrogate pair back
  // into a single code point and give the same UTF-8 bytes as before.
  outcomes[3].computer = "J\xC3\xA9r\xC3\xB4me-PC\xF0\x9F\x98\x80";
  // The explicit lengths let NUL bytes into the account, which a plain literal would end at. The
  // slash after them shows that the text behind a NUL is still written and read back.
  outcomes[3].account = std::string("a\"b\\c\r\n\t\x01\x7f", 11) + std::string(1, '\0') + "/";
  outcomes[3].view = "64-bit";
  outcomes[3].written = "2000-02-29T23:59:59Z";
  // Walks the program's own table, so a run outcome added to it is tested without a change to this
  // test.
  for (std::size_t run = 0; run < kRunOutcomeCount; ++run) {
    outcomes.push_back(Example());
    outcomes.back().run = kRunOutcomes[run];
  }
  for (const Outcome& outcome : outcomes) {
    const ParsedOutcome parsed = ParseOutcomeLine(OutcomeLine(outcome));
    // Ends the test when the line is rejected, since the next check reads through the optional,
    // which must not be empty.
    ASSERT_TRUE(parsed.outcome) << parsed.rejected << "\n" << OutcomeLine(outcome);
    EXPECT_EQ(*parsed.outcome, outcome) << OutcomeLine(outcome);
  }
}

// A line with the cause the reader must give for it. The accepted lines use the same record and
// leave the cause empty.
struct LineCase {
  const char* name;
  std::string line;
  std::string cause;
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

class RejectedLines : public testing::TestWithParam<LineCase> {};

// The cause is compared as a whole, not searched for a fragment. The fleet summary groups
// uncounted files under these words, so rewording a cause changes what an admin reads.
TEST_P(RejectedLines, SayWhy) {
  const ParsedOutcome parsed = ParseOutcomeLine(GetParam().line);
  EXPECT_FALSE(parsed.outcome);
  EXPECT_EQ(parsed.rejected, GetParam().cause);
}

// Twenty levels are past the limit of 16 that the rejection names. The brackets are balanced, so
// depth is the one thing wrong with the text.
const std::string kDeep = Repeat("[", 20) + Repeat("]", 20);

// Rows differ from the good line in one place, which ties the cause to that change. CutInAString
// keeps 30 characters: 12 for {"format":2, and 11 for "written":" leave seven of the date,
// 2027-01. Utf16CutShort keeps 11 bytes after the mark, five characters and half of the sixth.
// ShortHexEscape leaves the closing quotation mark where the fourth hex digit belongs.
// WrittenNotADay names 29 February in 2027, which is no leap year. The format 1 rows drop one
// brace of that line to splice a key in.
INSTANTIATE_TEST_SUITE_P(
    Lines, RejectedLines,
    testing::Values(
        // What is not one line of JSON.
        LineCase{"Empty", "", "empty"},
        LineCase{"CutShort", kExampleLine.substr(0, kExampleLine.size() - 1), "cut short"},
        LineCase{"CutInAString", kExampleLine.substr(0, 30), "cut short"},
        LineCase{"CutInAWord", Changed("\"run\":null}", "\"run\":nu"), "cut short"},
        LineCase{"CutAfterAHighSurrogate", R"({"computer":"\ud83d)", "cut short"},
        LineCase{"TrailingGarbage", kExampleLine + "x", "text after the object"},
        LineCase{"TwoObjects", kExampleLine + kExampleLine, "text after the object"},
        LineCase{"TwoLines", kExampleLine + "\n" + kExampleLine, "more than one line"},
        LineCase{"TwoLinesBetweenBlankLines", "\r\n" + kExampleLine + "\r\n \r\n" + kExampleLine + "\r\n\r\n",
                 "more than one line"},
        LineCase{"TwoLinesInUtf16", "\xFF\xFE" + Utf16Le(kExampleLine + "\r\n" + kExampleLine + "\r\n"),
                 "more than one line"},
        LineCase{"CarriageReturnInside", Changed(",\"view\"", "\r,\"view\""), "more than one line"},
        LineCase{"Utf16CutShort", "\xFF\xFE" + Utf16Le(kExampleLine).substr(0, 11), "UTF-16 text cut short"},
        LineCase{"Utf16LoneSurrogate", "\xFF\xFE" + Utf16Le("{") + std::string("\x3D\xD8", 2) + Utf16Le("}"),
                 "a lone surrogate in UTF-16 text"},
        LineCase{"Utf16ByteOrderMarkOnly", "\xFF\xFE", "empty"}, LineCase{"BlankLinesOnly", "\r\n \t\r\n\n", "empty"},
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
        LineCase{"KeyTwice", Changed("\"format\":2,", "\"format\":2,\"format\":2,"), "a key twice"},
        LineCase{"ComputerTwice", Changed("\"account\"", "\"computer\":\"WS-0001\",\"account\""), "a key twice"},
        LineCase{"UnknownKey", Changed("\"left\":[]", "\"left\":[],\"extra\":0"), "a key not of format 2"},
        LineCase{"KeyInOtherCase", Changed("\"view\"", "\"View\""), "a key not of format 2"},
        LineCase{"LaterFormat", Changed("\"format\":2", "\"format\":3"), "not format 1 or 2"},
        LineCase{"FormatZero", Changed("\"format\":2", "\"format\":0"), "not format 1 or 2"},
        LineCase{"FormatAsText", Changed("\"format\":2", "\"format\":\"2\""), "not format 1 or 2"},
        LineCase{"NoFormat", Changed("\"format\":2,", ""), "no \"format\""},
        // Format 1 has neither of the keys that format 2 brought.
        LineCase{"Format1WithWritten", "{\"written\":\"2027-01-03T08:15:00Z\"," + kFormat1Line.substr(1),
                 "a key not of format 1"},
        LineCase{"Format1WithRun", kFormat1Line.substr(0, kFormat1Line.size() - 1) + ",\"run\":null}",
                 "a key not of format 1"},
        LineCase{"Format2WithoutRun", Changed(",\"run\":null", ""), "no \"run\""},
        LineCase{"Format2WithoutWritten", Changed("\"written\":\"2027-01-03T08:15:00Z\",", ""), "no \"written\""},
        LineCase{"WrittenWithoutZone", Changed("08:15:00Z", "08:15:00"), "\"written\" not a time in UTC"},
        LineCase{"WrittenWithOffset", Changed("08:15:00Z", "08:15:00+01:00"), "\"written\" not a time in UTC"},
        LineCase{"WrittenNotADay", Changed("2027-01-03", "2027-02-29"), "\"written\" not a time in UTC"},
        LineCase{"WrittenHour24", Changed("T08:15", "T24:15"), "\"written\" not a time in UTC"},
        LineCase{"WrittenANumber", Changed("\"2027-01-03T08:15:00Z\"", "1799999999"), "\"written\" not a string"},
        LineCase{"UnknownRun", Changed("\"run\":null", "\"run\":\"rebooted\""), "an unknown run outcome"},
        LineCase{"RunEmpty", Changed("\"run\":null", "\"run\":\"\""), "\"run\" empty, not null"},
        LineCase{"RunANumber", Changed("\"run\":null", "\"run\":0"), "\"run\" not a string or null"},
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
  // Takes the raw bytes of a file, with mark, encoding and line ends still in place; the caller
  // does not strip or convert anything first.
  const ParsedOutcome parsed = ParseOutcomeLine(GetParam().line);
  ASSERT_TRUE(parsed.outcome) << parsed.rejected;
  EXPECT_EQ(*parsed.outcome, Example());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AcceptedLines,
    testing::Values(
        // The check's output as each of the admins' tools leaves it in the
        // file: cmd's > (the bytes, then CRLF), Windows PowerShell 5.1's >
        // and Out-File (UTF-16LE after the mark FF FE, CRLF), Out-File
        // -Encoding UTF8 (the mark EF BB BF, CRLF), Set-Content (the ANSI
        // code page, which is ASCII for a line, CRLF).
        LineCase{"CmdRedirection", kExampleLine + "\r\n", ""},
        LineCase{"PowerShellRedirection", "\xFF\xFE" + Utf16Le(kExampleLine + "\r\n"), ""},
        LineCase{"OutFileUtf8", "\xEF\xBB\xBF" + kExampleLine + "\r\n", ""},
        LineCase{"SetContent", kExampleLine + "\r\n", ""}, LineCase{"LineFeed", kExampleLine + "\n", ""},
        LineCase{"NoLineEnd", kExampleLine, ""},
        LineCase{"UnicodeBigEndian", "\xFE\xFF" + Utf16Be(kExampleLine + "\r\n"), ""},
        // Blank lines after the line, or before it, say nothing.
        LineCase{"BlankLinesAfter", kExampleLine + "\r\n\r\n \r\n\t\n", ""},
        LineCase{"BlankLinesInUtf16", "\xFF\xFE" + Utf16Le("\r\n" + kExampleLine + "\r\n\r\n"), ""},
        LineCase{"BlanksBetweenTokens",
                 " { \"format\" :\t2 , " + kExampleLine.substr(12, kExampleLine.size() - 13) + " } ", ""},
        LineCase{"KeysInAnotherOrder", "{" + kExampleLine.substr(12, kExampleLine.size() - 13) + ",\"format\":2}", ""},
        LineCase{"EscapesForPlainCharacters", Changed("WS-0042", "\\u0057S\\u002d0042"), ""}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// A line of format 1 still counts: it says neither when it was written nor
// what a run did.
TEST(OutcomeLine, Format1StillReads) {
  // An empty time is how an outcome says that its line did not tell when it was written. The run
  // is unset in the example already, so it needs no change.
  Outcome format1 = Example();
  format1.written = "";
  for (const std::string& bytes : {kFormat1Line, kFormat1Line + "\r\n", "\xFF\xFE" + Utf16Le(kFormat1Line + "\r\n")}) {
    const ParsedOutcome parsed = ParseOutcomeLine(bytes);
    ASSERT_TRUE(parsed.outcome) << parsed.rejected;
    EXPECT_EQ(*parsed.outcome, format1);
  }
}

// Each good row is converted in both directions, so the text form has exactly one spelling per
// second.
TEST(OutcomeLine, UtcTimesBothWays) {
  struct Row {
    const char* text;
    int64_t seconds;
  };
  // The year 2000 is a leap year although it ends a century, and its row is the last second before
  // March. The 2038 row is 2 to the power 31, one more than a signed 32-bit count can hold, so the
  // seconds must stay 64 bits wide.
  for (const Row& row : {Row{"1970-01-01T00:00:00Z", 0}, Row{"2000-02-29T23:59:59Z", 951868799},
                         Row{"2027-01-03T08:15:00Z", 1798964100}, Row{"2038-01-19T03:14:08Z", 2147483648}}) {
    EXPECT_EQ(UtcSeconds(row.text), std::optional<int64_t>(row.seconds)) << row.text;
    EXPECT_EQ(UtcTimeText(row.seconds), row.text);
  }
  // In order: a month of one digit, month 13, 31 April, 29 February in 1900, which was no leap
  // year, minute 60, and a blank in place of the T. None of them may be rounded or carried over
  // into a neighbouring time.
  for (const char* text : {"", "2027-1-03T08:15:00Z", "2027-13-01T00:00:00Z", "2027-04-31T00:00:00Z",
                           "1900-02-29T00:00:00Z", "2027-01-03T08:60:00Z", "2027-01-03 08:15:00Z"}) {
    EXPECT_FALSE(UtcSeconds(text)) << text;
  }
}

// The account is derived from the computer's name, so WS-0001 gets CORP\WS-0001-user and no two
// machines share one. Stamps, versions and time stay those of the example, which is why the
// summaries below show a single row for stamps unless a test changes them.
Outcome Of(const std::string& computer, const std::string& verdict, const std::vector<std::string>& reasons) {
  Outcome outcome = Example();
  outcome.computer = computer;
  outcome.account = "CORP\\" + computer + "-user";
  outcome.verdict = verdict;
  outcome.reasons = reasons;
  return outcome;
}

// A file as the Win32 side hands it over, with storage of its own; by
// default made by the account its line names.
struct TestFile {
  // The owner is the account the file system gives for the file, apart from the account named
  // inside the bytes. An empty one means that it could not be read.
  std::string name, bytes, owner;
  bool folder = false, cut = false, unread = false;
};
// For bytes given as they are. The default owner matches no account used in these lines, so a good
// line passed this way must bring its own owner or it ends up as made by another account; the row
// for WS-0006 does so.
TestFile File(const std::string& name, const std::string& bytes, const std::string& owner = "CORP\\someone") {
  return TestFile{name, bytes, owner};
}
// For a good line: the owner is copied from the outcome's account, so the file passes the
// ownership rule. A test that wants a stranger's file changes the owner afterwards.
TestFile File(const std::string& name, const Outcome& outcome) {
  return TestFile{name, OutcomeLine(outcome), outcome.account};
}

// The file system's fold as the Win32 side gives it, for the letters these
// tests use: ASCII, Latin-1's and Cyrillic's small letters upper-cased.
std::string TestFold(std::string_view utf8) {
  // Decodes whole code points, since upper-casing single bytes would damage letters of several
  // bytes.
  std::string folded;
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length;
    uint32_t point = NextCodePoint(utf8, at, length);
    // The step is the length the decoder reports for this code point, so the loop ends only as
    // long as that is at least one byte.
    at += length;
    if ((point >= 'a' && point <= 'z') || (point >= 0xE0 && point <= 0xFE && point != 0xF7) ||
        (point >= 0x430 && point <= 0x44F)) {
      // In these three ranges the capital lies 0x20 below the small letter: U+00FC becomes U+00DC
      // and U+043F becomes U+041F. The division sign U+00F7 is left out because it is no letter,
      // and U+00FF because its capital U+0178 is not at that distance.
      point -= 0x20;
    }
    AppendUtf8(folded, point);
  }
  return folded;
}

// 2027-01-04 12:00 UTC, a day after the example's line was written.
constexpr int64_t kNow = 1799064000;

// Drives a tally in the order its callers need: the expected machines first, then the files one by
// one, then Finish, and only after that is it read. The clock is the fixed kNow, so ages do not
// depend on the day the tests run.
FleetTally Tally(const std::vector<TestFile>& files, std::optional<int> staleDays = std::nullopt,
                 const std::optional<std::string>& expected = std::nullopt) {
  FleetTally tally(TestFold, FleetOptions{staleDays, kNow});
  std::string cause;
  // The call inside the check does the work of loading the list; it is not a mere assertion and
  // cannot be dropped with it.
  if (expected) EXPECT_TRUE(tally.Expect(*expected, cause)) << cause;
  for (const TestFile& file : files) {
    FleetFile listed;
    listed.name = file.name;
    listed.bytes = file.bytes;
    listed.owner = file.owner;
    listed.folder = file.folder;
    listed.cut = file.cut;
    listed.unread = file.unread;
    tally.Add(listed);
  }
  // Comes after the last file, because a second file for a machine may turn up at any point in the
  // listing and takes the first one out of the count too.
  tally.Finish();
  return tally;
}
std::string Summary(const std::vector<TestFile>& files, std::optional<int> staleDays = std::nullopt,
                    const std::optional<std::string>& expected = std::nullopt) {
  return FleetSummaryText(Tally(files, staleDays, expected));
}

// A machine's own line, padded with blanks before its closing brace to size bytes.
TestFile Padded(const std::string& computer, std::size_t size) {
  // JSON allows blanks before the closing brace, so the line stays valid at its new size. The size
  // must be at least that of the unpadded line: the subtraction is unsigned and would wrap round
  // to a huge count.
  TestFile file = File(computer + ".json", Of(computer, "up-to-date", {"up-to-date"}));
  file.bytes.insert(file.bytes.size() - 1, size - file.bytes.size(), ' ');
  return file;
}

// A fleet in every state, with files that are not counted and machines with
// hostile names, and the whole summary of it.
TEST(FleetSummary, CountsEachMachineOnceAndNamesWhatItDoesNotCount) {
  // Holds a screen-clearing sequence, a line break and a forged row of the summary. Shown raw it
  // would wipe the console and add a false total; the summary must quote and escape it.
  const std::string hostile = "\x1b[2J\r\n  would fail        0 machines";
  const std::string longName(300, 'A');
  // Exactly as long as the WS-0011 file, which is counted. The cut mark alone decides that this
  // one is over the limit, so a line that just fits is still taken.
  TestFile cut = Padded("WS-0012", kFleetLineLimit);
  cut.cut = true;
  // Has no bytes either, but must be reported as unreadable and not as empty, so the mark is
  // looked at before the text.
  TestFile unread = File("WS-0013.json", "");
  unread.unread = true;
  TestFile folder = File("WS-0016.json", "", "");
  folder.folder = true;
  // The verdict is what the check found and the run what an actual run did. The two are counted
  // apart, so this machine shows up among the up-to-date ones and again under the runs.
  Outcome ran = Of("WS-0017", "up-to-date", {"up-to-date"});
  ran.run = "installed";
  Outcome notRestarted = Of("WS-0018", "up-to-date", {"up-to-date"});
  notRestarted.run = "installed-tool-not-restarted";
  // A second updater version in the fleet, which gives the versions section its second row with a
  // count of one.
  notRestarted.updaterVersion = "1.0.1.0";
  // The line is in order and claims the right machine; only the file's owner is someone else. It
  // must not count, and the summary names that owner.
  TestFile squatted = File("WS-0019.json", Of("WS-0019", "up-to-date", {"up-to-date"}));
  squatted.owner = "CORP\\mallory";
  // The 25 files split into 14 counted and 11 not. WS-0008 repeats a note, which counts once.
  // WS-0010 claims to be WS-0001, which keeps its own count. Of the two files for WS-0009, which
  // contradict each other, neither is counted, as nothing tells which is right. "X, WS-0004" would
  // read as two names in a list unless quoted with its comma escaped.
  const std::vector<TestFile> files = {
      File("WS-0001.json", Of("WS-0001", "up-to-date", {"up-to-date"})),
      // The computer's name in another case than the file's is the same machine.
      File("ws-0002.json", Of("WS-0002", "would-install", {"would-install"})),
      File("WS-0003.json", Of("WS-0003", "would-fail", {"tool-folder-missing", "lone-backup"})),
      File("WS-0004.json", Of("WS-0004", "would-fail", {"installed-read-only"})),
      File("WS-0005.json", Of("WS-0005", "not-applicable", {"not-zemo"})),
      File("WS-0006.json", OutcomeLine(Of("ws-0006", "not-applicable", {"not-registered"})) + "\r\n",
           "CORP\\ws-0006-user"),
      File("WS-0007.json", Of("WS-0007", "would-fail", {"tool-folder-missing", "work-file-left", "lone-backup"})),
      File("WS-0008.json", Of("WS-0008", "up-to-date", {"up-to-date", "staging-file-present", "staging-file-present"})),
      File("WS-0010.json", Of("WS-0001", "would-fail", {"platform-key-denied"})),
      File("WS-0009.json", Of("WS-0009", "up-to-date", {"up-to-date"})),
      File("ws-0009.json", Of("ws-0009", "would-fail", {"tool-folder-missing"})),
      Padded("WS-0011", kFleetLineLimit),
      cut,
      unread,
      File("WS-0014.json", OutcomeLine(Example()).substr(0, 40)),
      File("WS-0015.json", "{\"format\":3}"),
      folder,
      File("WS-0017.json", ran),
      File("WS-0018.json", notRestarted),
      squatted,
      File("notes.txt", Of("notes", "up-to-date", {"up-to-date"})),
      File(".json", Of("", "up-to-date", {"up-to-date"})),
      File(hostile + ".json", Of(hostile, "would-fail", {"tool-folder-missing"})),
      File("X, WS-0004.json", Of("X, WS-0004", "would-fail", {"installed-read-only"})),
      File(longName + ".json", Of(longName, "up-to-date", {"up-to-date", "lone-backup"})),
  };
  // Long names are cut at 40 written characters with escapes counted in full: for the hostile name
  // \x1B[2J\x0D\x0A takes 15 and the next 25 characters fill the rest, followed by the true length
  // of 36 bytes. Names come from the file and not from the line, so ws-0002 stays in small
  // letters. Machines with several notes appear under each, so those counts need not add up to 14.
  const std::string expected =
      "Updater check of the fleet: 25 files, 14 machines counted\n"
      "  up to date        6 machines\n"
      "  would install     1 machine\n"
      "  not applicable    2 machines (not-zemo 1, not-registered 1)\n"
      "  would fail        5 machines\n"
      "  not counted       11 files\n"
      "Machines per reason:\n"
      "  up-to-date (6): \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"... (300 bytes), WS-0001, WS-0008, WS-0011, "
      "WS-0017, WS-0018\n"
      "  would-install (1): ws-0002\n"
      "  not-zemo (1): WS-0005\n"
      "  not-registered (1): WS-0006\n"
      "  tool-folder-missing (3): \"\\x1B[2J\\x0D\\x0A  would fail        0 mac\"... (36 bytes), WS-0003, WS-0007\n"
      "  installed-read-only (2): WS-0004, \"X\\x2C WS-0004\"\n"
      "Notes, machines per note:\n"
      "  staging-file-present (1): WS-0008\n"
      "  lone-backup (3): \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"... (300 bytes), WS-0003, WS-0007\n"
      "  work-file-left (1): WS-0007\n"
      "Runs, machines per what the run did:\n"
      "  installed (1): WS-0017\n"
      "  installed-tool-not-restarted (1): WS-0018\n"
      "Age of the lines, from when each was written:\n"
      "  1 to 7 days (14)\n"
      "Stamps, machines per delivered and installed stamp:\n"
      "  delivered 4, installed 3 (14)\n"
      "Versions, machines per check and updater version:\n"
      "  check 1.0.0.0, updater 1.0.0.0 (13)\n"
      "  check 1.0.0.0, updater 1.0.1.0 (1)\n"
      "Not counted, files per cause:\n"
      "  a folder (1): WS-0016.json\n"
      "  claims another machine (1): WS-0010.json\n"
      "  could not be read (1): WS-0013.json\n"
      "  cut short (1): WS-0014.json\n"
      "  made by another account (1): WS-0019.json (owner CORP\\mallory)\n"
      "  not format 1 or 2 (1): WS-0015.json\n"
      "  not named NAME.json (2): .json, notes.txt\n"
      "  over 64 KiB (1): WS-0012.json\n"
      "  two files for one machine (2): WS-0009.json, ws-0009.json\n";
  EXPECT_EQ(Summary(files), expected);
  // The order the folder lists its files in says nothing.
  EXPECT_EQ(Summary(std::vector<TestFile>(files.rbegin(), files.rend())), expected);
}

// The totals are printed even at zero, while sections with nothing in them are left out.
TEST(FleetSummary, OfNoFiles) {
  EXPECT_EQ(Summary({}), "Updater check of the fleet: 0 files, 0 machines counted\n"
                         "  up to date        0 machines\n"
                         "  would install     0 machines\n"
                         "  not applicable    0 machines\n"
                         "  would fail        0 machines\n"
                         "  not counted       0 files\n");
  // An empty folder on its own is not something to act on, so the answer is false rather than a
  // warning.
  EXPECT_FALSE(Tally({}).ActOn());
}

// A reason that hundreds of machines share: the list goes on over
// continuation lines, every name whole and once, in order.
TEST(FleetSummary, ALongListWrapsBetweenNames) {
  // Numbers from 1000 to 1299 have four digits each, so the order of the names as text is also the
  // order they are made in, and the expected list needs no sorting.
  std::vector<TestFile> files;
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    std::string name = "WS-" + std::to_string(1000 + i);
    // Every seventh name is 41 characters longer, so the lines break at different widths instead
    // of after the same number of names each time.
    if (i % 7 == 0) name += "-" + std::string(40, 'L');
    files.push_back(File(name + ".json", Of(name, "would-fail", {"tool-program-missing"})));
    names.push_back(name);
  }
  std::istringstream text(Summary(files));
  std::string line, listed;
  bool inList = false;
  int lines = 0;
  while (std::getline(text, line)) {
    // Holds for the complete summary, not just for the list under test.
    EXPECT_LE(line.size(), 120u) << line;
    // rfind with position 0 tests only the start of the line. The prefix is 30 characters long:
    // two blanks, 20 for the code, a blank, five for (300), the colon and a blank. That is where
    // the 30 below comes from, and a change of the code or the count changes both.
    if (line.rfind("  tool-program-missing (300): ", 0) == 0) {
      inList = true;
      listed = line.substr(30);
      ++lines;
    } else if (inList && line.rfind("    ", 0) == 0) {
      // A break replaces the blank after a comma, so a line ends in the comma and the next begins
      // with four blanks. Taking those off and putting one blank back restores the list as if it
      // had never been broken.
      listed += " " + line.substr(4);
      ++lines;
    } else {
      // The first line without the deeper indent ends the list, so wrapped lines of later sections
      // are not added to it.
      inList = false;
    }
  }
  // Without a wrap the comparison below would pass while proving nothing about continuation lines.
  EXPECT_GT(lines, 1);
  std::string expected;
  for (const std::string& name : names) expected += (expected.empty() ? "" : ", ") + name;
  EXPECT_EQ(listed, expected);
}

// Names as Windows has them: shown in UTF-8 as the console shows them, two
// names the file system takes for one the same machine, whatever letters
// they hold; escaped only where a character could break the line or reorder it.
TEST(FleetSummary, NamesAsWindowsHasThem) {
  const std::string cyrillic = "\xD0\x9F\xD0\x9A-01";     // ПК-01
  const std::string muellerSmall = "pc-m\xC3\xBCller";    // pc-müller
  const std::string muellerCapital = "PC-M\xC3\x9CLLER";  // PC-MÜLLER
  // The literal is split in two because a hex escape takes in as many hex digits as follow: joined
  // up, \xAE would swallow the 1000 behind it.
  const std::string overridden = "WS-\xE2\x80\xAE"
                                 "1000";  // a right-to-left override inside
  // The second file has its name in small letters and the machine in capitals beyond ASCII, so it
  // is counted only if the comparison folds both. The last file also shows that the .json ending
  // is accepted in capitals.
  const std::vector<TestFile> files = {
      File(cyrillic + ".json", Of(cyrillic, "up-to-date", {"up-to-date"})),
      File(muellerSmall + ".json", Of(muellerCapital, "up-to-date", {"up-to-date"})),
      File(overridden + ".json", Of(overridden, "up-to-date", {"up-to-date"})),
      // Folded beyond A-Z: one machine, two files.
      File("\xD0\xBF\xD0\xBA-02.json", Of("\xD0\x9F\xD0\x9A-02", "up-to-date", {"up-to-date"})),
      File("\xD0\x9F\xD0\x9A-02.JSON", Of("\xD0\x9F\xD0\x9A-02", "up-to-date", {"up-to-date"})),
  };
  const std::string summary = Summary(files);
  // The ü and the Cyrillic letters are shown as they are; the override alone makes its name
  // quoted, with its three bytes escaped one by one. The list is ordered by folded name, which
  // puts pc- before WS- although small letters come after capitals as bytes.
  EXPECT_NE(summary.find("  up-to-date (3): " + muellerSmall + ", \"WS-\\xE2\\x80\\xAE1000\", " + cyrillic + "\n"),
            std::string::npos)
      << summary;
  // Both spellings are listed although they fold to one name, so an admin can see which files
  // collide.
  EXPECT_NE(summary.find("  two files for one machine (2): \xD0\x9F\xD0\x9A-02.JSON, \xD0\xBF\xD0\xBA-02.json\n"),
            std::string::npos)
      << summary;
}

// The lines' age against the summary's clock, and with a limit the machines
// whose line is older, or does not say when it was written.
TEST(FleetSummary, AgesAndStaleLines) {
  // The file is made from the changed outcome, so its owner still fits and the age is the one
  // thing that varies.
  const auto writtenAt = [](const std::string& computer, const std::string& written) {
    Outcome outcome = Of(computer, "up-to-date", {"up-to-date"});
    outcome.written = written;
    return File(computer + ".json", outcome);
  };
  const std::vector<TestFile> files = {
      writtenAt("WS-0001", "2027-01-04T11:00:00Z"),  // an hour ago
      writtenAt("WS-0002", "2027-01-03T12:00:00Z"),  // a day ago to the second
      writtenAt("WS-0003", "2026-12-28T12:00:00Z"),  // 7 days
      writtenAt("WS-0004", "2026-12-28T11:59:59Z"),  // a second over 7 days: stale, of 7 whole days
      writtenAt("WS-0005", "2026-11-01T00:00:00Z"),
      writtenAt("WS-0006", "2027-01-05T12:00:00Z"),  // a clock ahead
      // A line of format 1, up to date.
      File("WS-0007.json",
           R"({"format":1,"computer":"WS-0007","account":"CORP\\jdoe","view":"32-bit","check":"1.0.0.0",)"
           R"("updater":"1.0.0.0","verdict":"up-to-date","delivered":4,"installed":4,"reasons":["up-to-date"],)"
           R"("left":[]})",
           "CORP\\jdoe"),
      writtenAt("WS-0008", "2026-12-20T00:00:00Z"),
  };
  // WS-0004 is 7 days and one second old. In whole days that is 7, so it stands in the group of 1
  // to 7 days with WS-0002 and WS-0003. WS-0008, at 15 and a half days, makes up the next group.
  const std::string ages = "Age of the lines, from when each was written:\n"
                           "  in the future (1)\n"
                           "  under 1 day (1)\n"
                           "  1 to 7 days (3)\n"
                           "  8 to 30 days (1)\n"
                           "  over 30 days (1)\n"
                           "  not saying when (format 1) (1)\n";
  // Looks for the stamps section directly after the ages, which shows that no stale section
  // appears when no limit was asked for.
  const std::string withoutLimit = Summary(files);
  EXPECT_NE(withoutLimit.find(ages + "Stamps"), std::string::npos) << withoutLimit;
  const std::string withLimit = Summary(files, 7);
  // The limit is compared to the second and not in whole days: WS-0003 at exactly 7 days is fresh,
  // WS-0004 a second later is stale. The line from the future is not stale, and the one that gives
  // no time is listed apart.
  EXPECT_NE(withLimit.find(ages + "Stale, machines whose line is older than 7 days:\n"
                                  "  older (3): WS-0004, WS-0005, WS-0008\n"
                                  "  not saying when (1): WS-0007\n"),
            std::string::npos)
      << withLimit;
  EXPECT_TRUE(Tally(files, 7).ActOn());
  EXPECT_FALSE(Tally(files).ActOn()) << "no limit asked";
  // The oldest dated line is about 64 days old, so at 400 days nothing is over the limit and the
  // undated line alone makes the answer true.
  EXPECT_TRUE(Tally(files, 400).ActOn()) << "a line of format 1 cannot show that it is fresh";
}

// The machines expected, as an admin exports them from the directory
// (Get-ADComputer ... | Select -Expand Name > list.txt: UTF-16LE with its
// mark, CRLF), folded as the file system folds names.
TEST(FleetSummary, MachinesExpected) {
  // WS-0003 has a file that cannot be counted. It must not be listed as having no file, since the
  // machine did leave one.
  const std::vector<TestFile> files = {
      File("WS-0001.json", Of("WS-0001", "up-to-date", {"up-to-date"})),
      File("pc-m\xC3\xBCller.json", Of("pc-m\xC3\xBCller", "up-to-date", {"up-to-date"})),
      File("WS-0003.json", "not a line"),
      File("LAB-01.json", Of("LAB-01", "up-to-date", {"up-to-date"})),
  };
  // The Ü is U+00DC, stored as DC 00; the helper takes ASCII only, so this name is spelled out
  // byte by byte. Its length has to be given because of the zeros: nine letters and two line-end
  // characters make 22 bytes. The blanks after ws-0004 and the empty last line must be ignored.
  const std::string exported = "\xFF\xFE" + Utf16Le("WS-0001\r\n") +
                               std::string("P\0C\0-\0M\0\xDC\0L\0L\0E\0R\0\r\0\n\0", 22) +
                               Utf16Le("WS-0003\r\nws-0004  \r\nWS-0005\r\n\r\n");
  const std::string summary = Summary(files, std::nullopt, exported);
  EXPECT_NE(summary.find("Machines expected:\n"
                         "  no file (2): ws-0004, WS-0005\n"
                         "  not on the list (1): LAB-01\n"),
            std::string::npos)
      << summary;
  EXPECT_TRUE(Tally(files, std::nullopt, exported).ActOn());
  // Every machine listed has its line: nothing to act on for want of one.
  const std::vector<TestFile> fine = {files[0], files[3]};
  // The list may also be UTF-8 with its mark, and lab-01 must match the file LAB-01, so the listed
  // names are folded like the file names.
  EXPECT_FALSE(Tally(fine, std::nullopt, "\xEF\xBB\xBFWS-0001\r\nlab-01\r\n").ActOn());
  // With a list given, both rows are printed even at zero, so an admin sees that the comparison
  // was made.
  EXPECT_NE(Summary(fine, std::nullopt, "WS-0001\nlab-01\n").find("  no file (0):\n  not on the list (0):\n"),
            std::string::npos);
}

// Whoever made the file speaks in it: the account the line names or the
// machine's own account; anyone else is named with the file, and not counted.
TEST(FleetSummary, OnlyTheLinesAccountOrItsMachineSpeaksForIt) {
  // An account that the rule must accept or refuse as the owner of the file for WS-0001.
  struct Row {
    const char* owner;
    bool counted;
  };
  // A machine's own account is its name with a dollar sign, in the same domain as the line's
  // account. CORP\WS-0001 without the sign is an ordinary user, and CORP\WS-0002$ is another
  // machine, so neither may speak for this one. Letter case makes no difference.
  for (const Row& row : {Row{"CORP\\WS-0001-user", true}, Row{"corp\\ws-0001-USER", true}, Row{"CORP\\WS-0001$", true},
                         Row{"CORP\\ws-0001$", true}, Row{"CORP\\WS-0002$", false}, Row{"CORP\\WS-0001", false},
                         Row{"CORP\\mallory", false}, Row{"BUILTIN\\Administrators", false},
                         Row{"NT AUTHORITY\\ANONYMOUS LOGON", false}, Row{"S-1-5-21-1-2-3-1104", false}}) {
    TestFile file = File("WS-0001.json", Of("WS-0001", "up-to-date", {"up-to-date"}));
    file.owner = row.owner;
    const std::string summary = Summary({file});
    // The blank before the 1 keeps a larger number that ends in 1 from matching.
    EXPECT_EQ(summary.find(" 1 machine counted\n") != std::string::npos, row.counted) << row.owner << "\n" << summary;
    if (!row.counted) {
      EXPECT_NE(summary.find("  made by another account (1): WS-0001.json (owner " + std::string(row.owner) + ")\n"),
                std::string::npos)
          << summary;
    }
  }
  TestFile unknown = File("WS-0001.json", Of("WS-0001", "up-to-date", {"up-to-date"}));
  // An owner that could not be read is not treated as a match or as a stranger: the file stays
  // uncounted under a cause of its own.
  unknown.owner = "";
  EXPECT_NE(Summary({unknown}).find("  its owner could not be read (1): WS-0001.json\n"), std::string::npos);
}

// Something to act on, each alone beside a machine that is fine; the exit
// code 2 says so.
TEST(FleetSummary, WhatIsToActOn) {
  const TestFile fine = File("WS-0001.json", Of("WS-0001", "up-to-date", {"up-to-date"}));
  // The verdict stays up to date, so whether there is something to act on depends on the run
  // alone.
  const auto withRun = [](const char* run) {
    Outcome outcome = Of("WS-0002", "up-to-date", {"up-to-date"});
    outcome.run = run;
    return File("WS-0002.json", outcome);
  };
  struct Row {
    const char* what;
    TestFile file;
    bool actOn;
  };
  // Rows use WS-0002 beside the fine WS-0001, so no row trips over two files for one machine.
  // Notes after a good verdict do not call for action, while a pending install does, though
  // nothing has failed.
  const Row rows[] = {
      {"up to date", File("WS-0002.json", Of("WS-0002", "up-to-date", {"up-to-date", "lone-backup"})), false},
      {"not applicable", File("WS-0002.json", Of("WS-0002", "not-applicable", {"not-zemo"})), false},
      {"would install", File("WS-0002.json", Of("WS-0002", "would-install", {"would-install"})), true},
      {"would fail", File("WS-0002.json", Of("WS-0002", "would-fail", {"tool-folder-missing"})), true},
      {"a file not counted", File("WS-0002.json", "{}"), true},
      {"a run installed", withRun("installed"), false},
      {"a run installed nothing, nothing to install", withRun("nothing-installed"), false},
      {"a run still running", withRun("still-running"), false},
      {"a run failed", withRun("failed"), true},
      {"the tool not restarted", withRun("installed-tool-not-restarted"), true},
      {"Updater.exe not started", withRun("not-started"), true},
  };
  // The baseline: were the fine machine itself something to act on, the rows expecting true would
  // prove nothing.
  EXPECT_FALSE(Tally({fine}).ActOn());
  for (const Row& row : rows) EXPECT_EQ(Tally({fine, row.file}).ActOn(), row.actOn) << row.what;
}

// The export: a row per file, as a spreadsheet opens it.
TEST(FleetCsv, RowsAsASpreadsheetReadsThem) {
  Outcome quoted = Of("WS-0002", "would-fail", {"tool-folder-missing", "lone-backup"});
  // Holds both a quotation mark and a comma, the characters that force a cell into quotation
  // marks; the mark inside is doubled.
  quoted.account = "CORP\\o\"brien, jr";
  quoted.run = "failed";
  quoted.delivered.reset();
  Outcome formula = Of("=HYPERLINK(\"x\")", "up-to-date", {"up-to-date"});
  const std::vector<TestFile> files = {
      File("WS-0001.json", Of("WS-0001", "up-to-date", {"up-to-date"})),
      File("WS-0002.json", quoted),
      File("=HYPERLINK(\"x\").json", formula),
      File("@SUM(A1).json", "{\"format\":1}", "-CORP\\x"),
      File("+1.json", "\r\n", "CORP\\\tx"),
  };
  std::string csv;
  // The export hands its text over in pieces instead of returning it, so the test joins them
  // before comparing.
  FleetCsv(Tally(files), [&](std::string_view rows) { csv += rows; });
  // Cells that begin with +, =, @ or - get an apostrophe in front, so a spreadsheet takes them as
  // text and not as a formula. It goes in before the quoting, so it stands inside the quotation
  // marks. CORP\=HYPERLINK begins with a letter and gets none. Files that are not counted have
  // their cause in the reasons column and keep their owner, the other cells staying empty. The
  // mark EF BB BF at the start tells a spreadsheet that the text is UTF-8.
  EXPECT_EQ(csv,
            "\xEF\xBB\xBF"
            "file,machine,verdict,run,reasons,delivered,installed,check,updater,account,owner,written\r\n"
            "'+1.json,'+1,not counted,,empty,,,,,,CORP\\\tx,\r\n"
            "\"'=HYPERLINK(\"\"x\"\").json\",\"'=HYPERLINK(\"\"x\"\")\",up-to-date,,up-to-date,4,3,1.0.0.0,1.0.0.0,"
            "\"CORP\\=HYPERLINK(\"\"x\"\")-user\",\"CORP\\=HYPERLINK(\"\"x\"\")-user\",2027-01-03T08:15:00Z\r\n"
            "'@SUM(A1).json,'@SUM(A1),not counted,,\"no \"\"computer\"\"\",,,,,,'-CORP\\x,\r\n"
            "WS-0001.json,WS-0001,up-to-date,,up-to-date,4,3,1.0.0.0,1.0.0.0,CORP\\WS-0001-user,CORP\\WS-0001-user,"
            "2027-01-03T08:15:00Z\r\n"
            "WS-0002.json,WS-0002,would-fail,failed,tool-folder-missing lone-backup,,3,1.0.0.0,1.0.0.0,"
            "\"CORP\\o\"\"brien, jr\",\"CORP\\o\"\"brien, jr\",2027-01-03T08:15:00Z\r\n");
}

// The é passes unchanged and the control byte 01 becomes the visible text \x01, as in the names of
// the summary. The backslashes of the path are not doubled, so it can be copied as it stands.
TEST(FleetSummary, AFolderNotListedIsNamedWithTheSystemsReason) {
  EXPECT_EQ(
      FleetFolderNotListed("\\\\server\\fleet\\\xC3\xA9t\xC3\xA9\x01\\*.json", "The network name cannot be found"),
      "Updater check of the fleet: \\\\server\\fleet\\\xC3\xA9t\xC3\xA9\\x01\\*.json cannot be listed: The network "
      "name cannot be found\n");
}

// Every reason code gives one of the verdicts the summary counts, or is a
// note, and reads back in its place in a line.
TEST(ReasonCodes, EachGivesAVerdictTheSummaryCountsOrIsANote) {
  // Repeats the verdicts by hand instead of taking them from the table, so a misspelt verdict in
  // the table is noticed.
  const std::set<std::string> verdicts = {"up-to-date", "would-install", "not-applicable", "would-fail"};
  std::set<std::string> codes;
  for (std::size_t i = 0; i < kReasonCodeCount; ++i) {
    const ReasonCode& reason = kReasonCodes[i];
    // The insertion reports false for a code seen before. A lookup by code could reach just one of
    // two equal entries.
    EXPECT_TRUE(codes.insert(reason.code).second) << "twice: " << reason.code;
    const bool note = std::string(reason.verdict) == "note";
    // Compares in both directions: a note must have exit code -1, and a reason that decides a
    // verdict must not.
    EXPECT_EQ(note, reason.exitCode == -1) << reason.code;
    EXPECT_TRUE(note || verdicts.count(reason.verdict) == 1) << reason.code << ": " << reason.verdict;
    // A note may not stand first in a line, so it is placed behind a reason that gives the
    // verdict; other codes stand alone under their own verdict. Either way the line has to satisfy
    // the reader's rule for the first reason.
    const Outcome outcome = note ? Of("WS-0042", "would-install", {"would-install", reason.code})
                                 : Of("WS-0042", reason.verdict, {reason.code});
    EXPECT_TRUE(ParseOutcomeLine(OutcomeLine(outcome)).outcome) << reason.code;
    // Compares addresses, so the lookup must return the table's own entry and not an equal one
    // kept elsewhere.
    EXPECT_EQ(FindReasonCode(reason.code), &reason);
  }
  // An unknown code gives a null pointer, which callers have to check for before they use the
  // entry.
  EXPECT_EQ(FindReasonCode("cosmic-rays"), nullptr);
}

}  // namespace
