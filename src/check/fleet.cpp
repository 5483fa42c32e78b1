#include "check/fleet.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "check/reasons.h"

namespace {

// A line as JSON: the values that format 1 uses, and true and false, which
// it does not, so that such a line is rejected as of the wrong type rather
// than as not JSON.
struct Json {
  enum class Kind { Null, Boolean, Integer, String, Array, Object };
  Kind kind = Kind::Null;
  int32_t integer = 0;
  std::string text;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;
};

struct Rejected {
  std::string cause;
};

// A line of format 1 is an object of lists of strings: nothing deeper is
// ever written, and this bounds the reader's recursion whatever a line holds.
constexpr int kDepthLimit = 16;

// A strict reader of one JSON text: no comments, no trailing commas, no
// leading zeros, whole numbers of 32 bits only.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  Json Document() {
    Json value = Value(1);
    SkipBlanks();
    if (at_ < text_.size()) throw Rejected{"text after the object"};
    return value;
  }

 private:
  bool AtEnd() const { return at_ >= text_.size(); }
  // The next character; a line that ends where more must come was cut short.
  char Peek() const {
    if (AtEnd()) throw Rejected{"cut short"};
    return text_[at_];
  }
  char Next() {
    const char c = Peek();
    ++at_;
    return c;
  }
  void Expect(char c) {
    if (Next() != c) throw Rejected{"not JSON"};
  }
  // Blanks between tokens: the line ends were taken off before.
  void SkipBlanks() {
    while (!AtEnd() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }

  Json Value(int depth) {
    if (depth > kDepthLimit) throw Rejected{"nested deeper than 16"};
    SkipBlanks();
    Json value;
    switch (Peek()) {
      case '{':
        value.kind = Json::Kind::Object;
        value.members = Members(depth);
        break;
      case '[':
        value.kind = Json::Kind::Array;
        value.items = Items(depth);
        break;
      case '"':
        value.kind = Json::Kind::String;
        value.text = String();
        break;
      case 'n':
        Word("null");
        break;
      case 't':
        Word("true");
        value.kind = Json::Kind::Boolean;
        break;
      case 'f':
        Word("false");
        value.kind = Json::Kind::Boolean;
        break;
      default:
        value.kind = Json::Kind::Integer;
        value.integer = Integer();
    }
    return value;
  }

  void Word(std::string_view word) {
    for (const char c : word) Expect(c);
  }

  std::vector<std::pair<std::string, Json>> Members(int depth) {
    std::vector<std::pair<std::string, Json>> members;
    std::set<std::string> keys;
    Expect('{');
    SkipBlanks();
    if (Peek() == '}') {
      ++at_;
      return members;
    }
    for (;;) {
      SkipBlanks();
      if (Peek() != '"') throw Rejected{"not JSON"};
      std::string key = String();
      if (!keys.insert(key).second) throw Rejected{"a key twice"};
      SkipBlanks();
      Expect(':');
      Json value = Value(depth + 1);
      members.emplace_back(std::move(key), std::move(value));
      SkipBlanks();
      const char c = Next();
      if (c == '}') return members;
      if (c != ',') throw Rejected{"not JSON"};
    }
  }

  std::vector<Json> Items(int depth) {
    std::vector<Json> items;
    Expect('[');
    SkipBlanks();
    if (Peek() == ']') {
      ++at_;
      return items;
    }
    for (;;) {
      items.push_back(Value(depth + 1));
      SkipBlanks();
      const char c = Next();
      if (c == ']') return items;
      if (c != ',') throw Rejected{"not JSON"};
    }
  }

  // -?(0|[1-9][0-9]*), within the signed 32-bit range; a fraction or an
  // exponent is a number, but not a stamp.
  int32_t Integer() {
    const bool negative = Peek() == '-';
    if (negative) ++at_;
    const char first = Next();
    if (first < '0' || first > '9') throw Rejected{"not JSON"};
    int64_t magnitude = first - '0';
    bool outOfRange = false;
    while (first != '0' && !AtEnd() && text_[at_] >= '0' && text_[at_] <= '9') {
      magnitude = magnitude * 10 + (text_[at_++] - '0');
      // Kept small: past the range the digits only have to be read.
      if (magnitude > int64_t{1} << 31) {
        outOfRange = true;
        magnitude = int64_t{1} << 31;
      }
    }
    if (!AtEnd() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) {
      throw Rejected{"a number that is not whole"};
    }
    if (!AtEnd() && text_[at_] >= '0' && text_[at_] <= '9') throw Rejected{"not JSON"};  // a leading zero
    const int64_t value = negative ? -magnitude : magnitude;
    if (outOfRange || value > INT32_MAX || value < INT32_MIN) throw Rejected{"a number outside 32 bits"};
    return static_cast<int32_t>(value);
  }

  uint32_t HexUnit() {
    uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Next();
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        throw Rejected{"a bad escape in a string"};
      }
      unit = unit << 4 | digit;
    }
    return unit;
  }

  // The code point of a \u escape, the 'u' read: a high surrogate must be
  // followed by an escaped low one.
  uint32_t EscapedCodePoint() {
    const uint32_t unit = HexUnit();
    if (unit >= 0xDC00 && unit <= 0xDFFF) throw Rejected{"a lone surrogate in a string"};
    if (unit < 0xD800 || unit > 0xDBFF) return unit;
    if (AtEnd() || text_[at_] != '\\' || at_ + 1 >= text_.size() || text_[at_ + 1] != 'u') {
      if (AtEnd()) throw Rejected{"cut short"};
      throw Rejected{"a lone surrogate in a string"};
    }
    at_ += 2;
    const uint32_t low = HexUnit();
    if (low < 0xDC00 || low > 0xDFFF) throw Rejected{"a lone surrogate in a string"};
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }

  static void AppendUtf8(std::string& out, uint32_t point) {
    if (point < 0x80) {
      out += static_cast<char>(point);
    } else if (point < 0x800) {
      out += static_cast<char>(0xC0 | point >> 6);
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      out += static_cast<char>(0xE0 | point >> 12);
      out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | point >> 18);
      out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    }
  }

  // A string's text in UTF-8, escapes undone.
  std::string String() {
    Expect('"');
    std::string text;
    for (;;) {
      const char c = Next();
      if (c == '"') return text;
      if (static_cast<unsigned char>(c) < 0x20) throw Rejected{"a control character in a string"};
      if (c != '\\') {
        text += c;
        continue;
      }
      const char escaped = Next();
      switch (escaped) {
        case '"':
        case '\\':
        case '/':
          text += escaped;
          break;
        case 'b':
          text += '\b';
          break;
        case 'f':
          text += '\f';
          break;
        case 'n':
          text += '\n';
          break;
        case 'r':
          text += '\r';
          break;
        case 't':
          text += '\t';
          break;
        case 'u':
          AppendUtf8(text, EscapedCodePoint());
          break;
        default:
          throw Rejected{"a bad escape in a string"};
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The fields of format 1 in the order the writer puts them.
const char* const kKeys[] = {"format",  "written",   "computer",  "account", "view", "check", "updater",
                             "verdict", "delivered", "installed", "reasons", "left", "run"};

class Fields {
 public:
  explicit Fields(const Json& object) : object_(object) {}

  const Json& Get(const char* key) const {
    for (const auto& member : object_.members) {
      if (member.first == key) return member.second;
    }
    throw Rejected{std::string("no \"") + key + "\""};
  }
  std::string String(const char* key) const {
    const Json& value = Get(key);
    if (value.kind != Json::Kind::String) throw Rejected{std::string("\"") + key + "\" not a string"};
    return value.text;
  }
  std::optional<int32_t> Stamp(const char* key) const {
    const Json& value = Get(key);
    if (value.kind == Json::Kind::Null) return std::nullopt;
    if (value.kind != Json::Kind::Integer) throw Rejected{std::string("\"") + key + "\" not a number or null"};
    return value.integer;
  }
  std::vector<std::string> Strings(const char* key) const {
    const Json& value = Get(key);
    std::vector<std::string> texts;
    bool allStrings = value.kind == Json::Kind::Array;
    for (const Json& item : value.items) {
      allStrings = allStrings && item.kind == Json::Kind::String;
      texts.push_back(item.text);
    }
    if (!allStrings) throw Rejected{std::string("\"") + key + "\" not a list of strings"};
    return texts;
  }

 private:
  const Json& object_;
};

bool IsVerdict(std::string_view verdict) {
  for (std::size_t i = 0; i < kReasonCodeCount; ++i) {
    if (verdict == kReasonCodes[i].verdict && verdict != "note") return true;
  }
  return false;
}

Outcome OutcomeOf(const Json& line) {
  if (line.kind != Json::Kind::Object) throw Rejected{"not an object"};
  for (const auto& member : line.members) {
    if (std::find(std::begin(kKeys), std::end(kKeys), member.first) == std::end(kKeys)) {
      throw Rejected{"a key not of format 1"};
    }
  }
  const Fields fields(line);
  // Any other format may have other fields: it is told apart first.
  const Json& format = fields.Get("format");
  if (format.kind != Json::Kind::Integer || (format.integer != 1 && format.integer != 2)) {
    throw Rejected{"not format 1"};
  }

  Outcome outcome;
  if (format.integer == 2) {
    if (line.members.size() != std::size(kKeys)) throw Rejected{"not format 1"};
    outcome.written = fields.String("written");
    if (fields.Get("run").kind != Json::Kind::Null) outcome.run = fields.String("run");
  }
  outcome.computer = fields.String("computer");
  outcome.account = fields.String("account");
  outcome.view = fields.String("view");
  outcome.checkVersion = fields.String("check");
  outcome.updaterVersion = fields.String("updater");
  outcome.verdict = fields.String("verdict");
  outcome.delivered = fields.Stamp("delivered");
  outcome.installed = fields.Stamp("installed");
  outcome.reasons = fields.Strings("reasons");
  outcome.left = fields.Strings("left");

  if (!IsVerdict(outcome.verdict)) throw Rejected{"an unknown verdict"};
  if (outcome.view != "32-bit" && outcome.view != "64-bit" && outcome.view != "one view") {
    throw Rejected{"an unknown view"};
  }
  if (outcome.reasons.empty()) throw Rejected{"no reason"};
  for (std::size_t i = 0; i < outcome.reasons.size(); ++i) {
    const ReasonCode* reason = FindReasonCode(outcome.reasons[i]);
    if (reason == nullptr) throw Rejected{"an unknown reason code"};
    const std::string_view gives = reason->verdict;
    if (i == 0 && gives != outcome.verdict) throw Rejected{"a first reason not of the verdict"};
    if (i > 0 && gives != "note") throw Rejected{"a reason after the first that is not a note"};
  }
  return outcome;
}

}  // namespace

ParsedOutcome ParseOutcomeLine(std::string_view bytes) {
  ParsedOutcome parsed;
  try {
    if (bytes.empty()) throw Rejected{"empty"};
    // PowerShell's redirection writes UTF-16 with a byte-order mark, its
    // Out-File -Encoding UTF8 a UTF-8 one: neither is the check's own output.
    if (bytes.size() >= 2 &&
        ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
      throw Rejected{"UTF-16 text"};
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") throw Rejected{"a UTF-8 byte-order mark"};
    // The check's output redirected by a logon script ends with a line end.
    std::string_view line = bytes;
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") {
      line.remove_suffix(2);
    } else if (line.back() == '\n') {
      line.remove_suffix(1);
    }
    if (line.find_first_of("\r\n") != std::string_view::npos) throw Rejected{"more than one line"};
    for (const char c : line) {
      if (static_cast<unsigned char>(c) >= 0x80) throw Rejected{"not ASCII"};
    }
    parsed.outcome = OutcomeOf(JsonReader(line).Document());
  } catch (const Rejected& rejected) {
    parsed.rejected = rejected.cause;
  }
  return parsed;
}

namespace {

// The summary's lines are at most this wide: a list of names goes on over
// continuation lines.
constexpr std::size_t kWidth = 120;

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Windows compares computer and file names without regard to case.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = Folded(c);
  return folded;
}

// Case-blind first, so that WS-0002 and ws-0003 sort as an admin reads them;
// the bytes decide between names that differ in case only.
bool NameBefore(const std::string& a, const std::string& b) {
  const std::string foldedA = Folded(a), foldedB = Folded(b);
  return foldedA != foldedB ? foldedA < foldedB : a < b;
}

bool IsPlainNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

void AppendEscaped(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// A name as the summary prints it. A computer's name (letters, digits, '-',
// '_', '.'; at most 63) stands as it is; any other is quoted, with every
// quotation mark, backslash, comma and byte outside printable ASCII as an
// escape, and cut after a few dozen characters with its length said. A
// hostile name thus stays on its line, within its list, and never reads as
// a plain name or as two names.
std::string ShownName(std::string_view name) {
  constexpr std::size_t kPlainLimit = 63;
  constexpr std::size_t kQuotedLimit = 40;
  if (!name.empty() && name.size() <= kPlainLimit && std::all_of(name.begin(), name.end(), IsPlainNameCharacter)) {
    return std::string(name);
  }
  std::string shown = "\"";
  std::size_t used = 0;
  for (; used < name.size() && shown.size() <= kQuotedLimit; ++used) {
    const auto byte = static_cast<unsigned char>(name[used]);
    if (byte == '"' || byte == '\\') {
      shown += '\\';
      shown += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte < 0x7F && byte != ',') {
      shown += static_cast<char>(byte);
    } else {
      AppendEscaped(shown, byte);
    }
  }
  shown += '"';
  if (used < name.size()) shown += "... (" + std::to_string(name.size()) + " bytes)";
  return shown;
}

std::string Quantity(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// "  label (N): name, name," and the rest on continuation lines, indented
// by four; a name is never split.
void AppendList(std::string& out, const std::string& label, std::vector<std::string> names) {
  std::sort(names.begin(), names.end(), NameBefore);
  std::string line = "  " + label + " (" + std::to_string(names.size()) + "):";
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string shown = ShownName(names[i]) + (i + 1 < names.size() ? "," : "");
    if (i > 0 && line.size() + 1 + shown.size() > kWidth) {
      out += line + "\n";
      line = "   ";
    }
    line += ' ' + shown;
  }
  out += line + "\n";
}

// The machine a file stands for: its name without ".json".
std::optional<std::string> MachineOf(const std::string& fileName) {
  constexpr std::string_view kSuffix = ".json";
  if (fileName.size() <= kSuffix.size() || Folded(fileName.substr(fileName.size() - kSuffix.size())) != kSuffix) {
    return std::nullopt;
  }
  return fileName.substr(0, fileName.size() - kSuffix.size());
}

struct CountedMachine {
  std::string machine;
  Outcome outcome;
};

}  // namespace

std::string FleetSummary(const std::vector<FleetFile>& files) {
  std::map<std::string, std::vector<std::string>> notCounted;    // file names per cause
  std::map<std::string, std::vector<const FleetFile*>> filesOf;  // per machine, its name folded
  for (const FleetFile& file : files) {
    const std::optional<std::string> machine = MachineOf(file.name);
    if (machine) {
      filesOf[Folded(*machine)].push_back(&file);
    } else {
      notCounted["not named NAME.json"].push_back(file.name);
    }
  }

  std::vector<CountedMachine> machines;
  for (const auto& [folded, ofMachine] : filesOf) {
    // Which of the two speaks for the machine cannot be told: neither does.
    if (ofMachine.size() > 1) {
      for (const FleetFile* file : ofMachine) notCounted["two files for one machine"].push_back(file->name);
      continue;
    }
    const FleetFile& file = *ofMachine.front();
    if (file.unread) {
      notCounted["could not be read"].push_back(file.name);
      continue;
    }
    if (file.cut || file.bytes.size() > kFleetLineLimit) {
      notCounted["over 64 KiB"].push_back(file.name);
      continue;
    }
    ParsedOutcome parsed = ParseOutcomeLine(file.bytes);
    if (!parsed.outcome) {
      notCounted[parsed.rejected].push_back(file.name);
    } else if (Folded(parsed.outcome->computer) != folded) {
      notCounted["claims another machine"].push_back(file.name);
    } else {
      machines.push_back({*MachineOf(file.name), std::move(*parsed.outcome)});
    }
  }

  std::size_t notCountedFiles = 0;
  for (const auto& entry : notCounted) notCountedFiles += entry.second.size();
  std::string out = "Updater check of the fleet: " + Quantity(files.size(), "file") + ", " +
                    Quantity(machines.size(), "machine") + " counted\n";

  // Each machine once, whichever of its reasons names the code (a note may
  // come twice in a line).
  const auto machinesWith = [&](const std::string& code) {
    std::vector<std::string> names;
    for (const CountedMachine& counted : machines) {
      const std::vector<std::string>& reasons = counted.outcome.reasons;
      if (std::find(reasons.begin(), reasons.end(), code) != reasons.end()) names.push_back(counted.machine);
    }
    return names;
  };
  const auto codesOf = [](std::string_view verdict) {
    std::vector<std::string> codes;
    for (std::size_t i = 0; i < kReasonCodeCount; ++i) {
      if (verdict == kReasonCodes[i].verdict) codes.emplace_back(kReasonCodes[i].code);
    }
    return codes;
  };

  const std::pair<const char*, const char*> kVerdictLines[] = {{"up-to-date", "  up to date        "},
                                                               {"would-install", "  would install     "},
                                                               {"not-applicable", "  not applicable    "},
                                                               {"would-fail", "  would fail        "}};
  for (const auto& [verdict, label] : kVerdictLines) {
    std::size_t count = 0;
    for (const CountedMachine& counted : machines) count += counted.outcome.verdict == verdict ? 1 : 0;
    out += label + Quantity(count, "machine");
    if (std::string_view(verdict) == "not-applicable" && count > 0) {
      std::string perReason;
      for (const std::string& code : codesOf(verdict)) {
        const std::size_t withCode = machinesWith(code).size();
        if (withCode > 0) perReason += (perReason.empty() ? "" : ", ") + code + " " + std::to_string(withCode);
      }
      out += " (" + perReason + ")";
    }
    out += "\n";
  }
  out += "  not counted       " + Quantity(notCountedFiles, "file") + "\n";

  const auto section = [&](const char* heading, const char* verdict) {
    std::string lists;
    for (const std::string& code : codesOf(verdict)) {
      std::vector<std::string> names = machinesWith(code);
      if (!names.empty()) AppendList(lists, code, std::move(names));
    }
    if (!lists.empty()) out += std::string(heading) + "\n" + lists;
  };
  section("Would fail, machines per reason:", "would-fail");
  section("Notes, machines per note:", "note");
  if (!notCounted.empty()) {
    out += "Not counted, files per cause:\n";
    for (auto& [cause, names] : notCounted) AppendList(out, cause, std::move(names));
  }
  return out;
}

std::string FleetFolderNotListed(const std::string& pattern, unsigned long error) {
  std::string shown;
  for (const char c : pattern) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      AppendEscaped(shown, byte);
    }
  }
  return "Updater check of the fleet: " + shown + " cannot be listed (Windows error " + std::to_string(error) + ")\n";
}
