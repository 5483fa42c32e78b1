/*
 * Reads one JSON text into a JsonValue tree, and appends strings, integers and lists of strings to
 * a line as ASCII JSON. ReadJson lays a JsonReader over the text; Value looks at one character to
 * choose the kind and comes back to itself through Members and Items for what is nested. The
 * reading methods share one cursor, at_, which only moves forward, and a refusal anywhere is a
 * thrown JsonRejected that drops the half-built tree. NextCodePoint and AppendUtf8 convert between
 * UTF-8 and code points: the string writer takes its text apart with the one, the reader rebuilds
 * escaped characters with the other.
 */
#include "fleet/json.h"

#include <set>

namespace {

// A line is an object of lists of strings: nothing deeper is ever written, and this bounds the reader's recursion
// whatever a line holds.
constexpr int kDepthLimit = 16;

// A strict reader of one JSON text: no comments, no trailing commas, no
// leading zeros, whole numbers of 32 bits only.
class JsonReader {
 public:
  // Only a view is kept, so the caller's text must outlive the reader.
  explicit JsonReader(std::string_view text) : text_(text) {}

  JsonValue Document() {
    // Any kind of value is taken at the top; that a line must be an object is for OutcomeOf to
    // check.
    JsonValue value = Value(1);
    SkipBlanks();
    if (at_ < text_.size()) throw JsonRejected{"text after the object"};
    return value;
  }

 private:
  bool AtEnd() const { return at_ >= text_.size(); }
  // The next character; a line that ends where more must come was cut short.
  char Peek() const {
    if (AtEnd()) throw JsonRejected{"cut short"};
    return text_[at_];
  }
  char Next() {
    const char c = Peek();
    ++at_;
    return c;
  }
  void Expect(char c) {
    if (Next() != c) throw JsonRejected{"not JSON"};
  }
  // Blanks between tokens: the line ends were taken off before.
  void SkipBlanks() {
    while (!AtEnd() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }

  JsonValue Value(int depth) {
    // The outermost value has depth 1. Sixteen empty arrays one in another pass, but a number in
    // the innermost would be depth 17 and is refused.
    if (depth > kDepthLimit) throw JsonRejected{"nested deeper than 16"};
    SkipBlanks();
    JsonValue value;
    switch (Peek()) {
      case '{':
        value.kind = JsonValue::Kind::Object;
        value.members = Members(depth);
        break;
      case '[':
        value.kind = JsonValue::Kind::Array;
        value.items = Items(depth);
        break;
      case '"':
        value.kind = JsonValue::Kind::String;
        value.text = String();
        break;
      case 'n':
        // The kind stays Null, as JsonValue starts out.
        Word("null");
        break;
      case 't':
        Word("true");
        // Which of the two words it was is not kept: JsonValue has no field for it.
        value.kind = JsonValue::Kind::Boolean;
        break;
      case 'f':
        Word("false");
        value.kind = JsonValue::Kind::Boolean;
        break;
      // Whatever starts no other kind is tried as a number; Integer refuses it if no digit comes.
      default:
        value.kind = JsonValue::Kind::Integer;
        value.integer = Integer();
    }
    return value;
  }

  // Checks the letters alone. In "nullx" the x is refused by the caller, which wants a comma, a
  // closing bracket or the end there.
  void Word(std::string_view word) {
    for (const char c : word) Expect(c);
  }

  // An object's or an array's entries between open and close, each read by
  // entry and parted from the next by a comma.
  template <typename Entry>
  void Entries(char open, char close, Entry entry) {
    Expect(open);
    SkipBlanks();
    // An empty list is looked for only here, before the first entry. After a comma an entry must
    // follow, so "[1,]" fails when Value meets the bracket.
    if (Peek() == close) {
      ++at_;
      return;
    }
    for (;;) {
      entry();
      SkipBlanks();
      const char c = Next();
      if (c == close) return;
      if (c != ',') throw JsonRejected{"not JSON"};
    }
  }

  std::vector<std::pair<std::string, JsonValue>> Members(int depth) {
    std::vector<std::pair<std::string, JsonValue>> members;
    std::set<std::string> keys;
    Entries('{', '}', [&] {
      SkipBlanks();
      if (Peek() != '"') throw JsonRejected{"not JSON"};
      std::string key = String();
      // The set takes a copy, as key is still needed for the move into members below.
      if (!keys.insert(key).second) throw JsonRejected{"a key twice"};
      SkipBlanks();
      Expect(':');
      JsonValue value = Value(depth + 1);
      members.emplace_back(std::move(key), std::move(value));
    });
    return members;
  }

  std::vector<JsonValue> Items(int depth) {
    std::vector<JsonValue> items;
    Entries('[', ']', [&] { items.push_back(Value(depth + 1)); });
    return items;
  }

  // -?(0|[1-9][0-9]*), within the signed 32-bit range; a fraction or an
  // exponent is a number, but not a stamp.
  int32_t Integer() {
    const bool negative = Peek() == '-';
    if (negative) ++at_;
    const char first = Next();
    if (first < '0' || first > '9') throw JsonRejected{"not JSON"};
    int64_t magnitude = first - '0';
    bool outOfRange = false;
    // A first digit of 0 ends the number at once; a digit after it is then refused below, so 0 and
    // -0 pass and 01 does not.
    while (first != '0' && !AtEnd() && text_[at_] >= '0' && text_[at_] <= '9') {
      magnitude = magnitude * 10 + (text_[at_++] - '0');
      // Kept small: past the range the digits only have to be read.
      if (magnitude > int64_t{1} << 31) {
        // The cap is 2^31 and not INT32_MAX because -2147483648 is in range. It also keeps the
        // next multiplication by ten far inside 64 bits, however many digits follow.
        outOfRange = true;
        magnitude = int64_t{1} << 31;
      }
    }
    // Comes before the range check, so 99999999999.5 is refused as not whole rather than as too
    // large.
    if (!AtEnd() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) {
      throw JsonRejected{"a number that is not whole"};
    }
    if (!AtEnd() && text_[at_] >= '0' && text_[at_] <= '9') throw JsonRejected{"not JSON"};  // a leading zero
    const int64_t value = negative ? -magnitude : magnitude;
    if (outOfRange || value > INT32_MAX || value < INT32_MIN) throw JsonRejected{"a number outside 32 bits"};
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
        throw JsonRejected{"a bad escape in a string"};
      }
      // Four bits a digit, the highest first: "00e9" gives 0, 0, 0xE, then 0xE9.
      unit = unit << 4 | digit;
    }
    return unit;
  }

  // The code point of a \u escape, the 'u' read: a high surrogate must be
  // followed by an escaped low one.
  uint32_t EscapedCodePoint() {
    const uint32_t unit = HexUnit();
    if (unit >= 0xDC00 && unit <= 0xDFFF) throw JsonRejected{"a lone surrogate in a string"};
    if (unit < 0xD800 || unit > 0xDBFF) return unit;
    if (AtEnd() || text_[at_] != '\\' || at_ + 1 >= text_.size() || text_[at_ + 1] != 'u') {
      if (AtEnd()) throw JsonRejected{"cut short"};
      throw JsonRejected{"a lone surrogate in a string"};
    }
    at_ += 2;
    const uint32_t low = HexUnit();
    if (low < 0xDC00 || low > 0xDFFF) throw JsonRejected{"a lone surrogate in a string"};
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }

  // A string's text in UTF-8, escapes undone.
  std::string String() {
    Expect('"');
    std::string text;
    for (;;) {
      const char c = Next();
      if (c == '"') return text;
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and be
      // refused as control characters. They are copied as they stand, with no check that they form
      // UTF-8.
      if (static_cast<unsigned char>(c) < 0x20) throw JsonRejected{"a control character in a string"};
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
          throw JsonRejected{"a bad escape in a string"};
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

JsonValue ReadJson(std::string_view text) { return JsonReader(text).Document(); }

// Does not check the point: a surrogate or a value past U+10FFFF must be kept out by the caller,
// as EscapedCodePoint does. U+00E9 takes two bytes, 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
void AppendUtf8(std::string& out, uint32_t point) {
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

// Needs at < text.size(). The length set is at least 1, so a loop that adds it to its position
// ends on any input.
uint32_t NextCodePoint(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  // Stays 1 unless the whole sequence proves good, so a bad lead byte costs only itself: E2 82 41
  // gives U+FFFD twice and then "A".
  length = 1;
  if (lead < 0x80) return lead;
  // The lead byte's high bits give the sequence's length; the smallest value
  // of each length tells an overlong form.
  struct Form {
    unsigned char mask, pattern;
    std::size_t count;
    uint32_t least;
  };
  static const Form kForms[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
  const Form* form = nullptr;
  for (const Form& candidate : kForms) {
    if ((lead & candidate.mask) == candidate.pattern) form = &candidate;
  }
  // A stray continuation byte (0x80 to 0xBF) or a lead from 0xF8 up fits no form.
  if (form == nullptr) return kReplacementCharacter;
  const std::size_t count = form->count;
  // The bits outside the mask are the lead's share of the value: 0xC3 gives 3.
  uint32_t value = lead & static_cast<unsigned char>(~form->mask);
  // Must come before the loop, which reads count bytes without looking at the size.
  if (at + count > text.size()) return kReplacementCharacter;
  for (std::size_t i = 1; i < count; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return kReplacementCharacter;
    value = value << 6 | (byte(at + i) & 0x3F);
  }
  // C0 AF would decode to 0x2F, below the 0x80 that two bytes must reach, and is refused as
  // overlong.
  if (value < form->least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacementCharacter;
  length = count;
  return value;
}

namespace {

// Writes the low 16 bits only, so a point from 0x10000 up has to be split into surrogates first.
void AppendUnit(std::string& out, uint32_t unit) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length;
    const uint32_t point = NextCodePoint(utf8, at, length);
    at += length;
    if (point == '"' || point == '\\') {
      out += '\\';
      out += static_cast<char>(point);
    } else if (point == '\n') {
      out += "\\n";
    } else if (point == '\r') {
      out += "\\r";
    } else if (point == '\t') {
      out += "\\t";
    } else if (point >= 0x20 && point < 0x7F) {
      // DEL, 0x7F, is left out of this range and goes to AppendUnit like the other control
      // characters.
      out += static_cast<char>(point);
    } else if (point < 0x10000) {
      AppendUnit(out, point);
    } else {
      AppendUnit(out, 0xD800 + ((point - 0x10000) >> 10));
      AppendUnit(out, 0xDC00 + ((point - 0x10000) & 0x3FF));
    }
  }
  out += '"';
}

void AppendJsonInteger(std::string& out, const std::optional<int32_t>& value) {
  // A missing value becomes null, which keeps it apart from a real 0.
  out += value ? std::to_string(*value) : "null";
}

void AppendJsonStrings(std::string& out, const std::vector<std::string>& texts) {
  out += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, texts[i]);
  }
  out += ']';
}
