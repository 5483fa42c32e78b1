/*
 * Turns an Outcome into one line of JSON in plain ASCII, and compares two outcomes field by field.
 * OutcomeLine writes the keys in a fixed order and passes each text through AppendString, which
 * takes it apart with NextCodePoint and escapes what is not printable ASCII. Line ends inside a
 * text are escaped too, so the result is a single line, and the caller adds the line end.
 * Malformed UTF-8 becomes U+FFFD instead of an error, so a line is made whatever bytes the texts
 * hold.
 */
#include "check/outcome.h"

// Lists must match in order too, and a missing stamp differs from a stamp of 0.
bool Outcome::operator==(const Outcome& other) const {
  return computer == other.computer && account == other.account && view == other.view &&
         checkVersion == other.checkVersion && updaterVersion == other.updaterVersion && verdict == other.verdict &&
         delivered == other.delivered && installed == other.installed && reasons == other.reasons &&
         left == other.left && written == other.written && run == other.run;
}

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// The code point that starts at text[at], and how many bytes it takes; a
// byte that does not start a well-formed UTF-8 sequence (a stray
// continuation, an overlong form, a surrogate, past U+10FFFF, cut short) is
// one byte of U+FFFD.
uint32_t NextCodePoint(std::string_view text, std::size_t at, std::size_t& length) {
  // Plain char may be signed: without the cast, bytes from 0x80 up could turn negative and spoil
  // the comparisons and shifts.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  // Stays 1 on every failing return, so the caller moves on and tries the next byte as a start of
  // its own.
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
  if (form == nullptr) return kReplacement;
  const std::size_t count = form->count;
  // Keeps the lead's payload bits. For E2 82 AC that is 0x2, then 0x82, then 0x20AC.
  uint32_t value = lead & static_cast<unsigned char>(~form->mask);
  // Must come before the loop, which reads up to count - 1 bytes past the lead.
  if (at + count > text.size()) return kReplacement;
  for (std::size_t i = 1; i < count; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return kReplacement;
    value = value << 6 | (byte(at + i) & 0x3F);
  }
  // C0 80, for example, decodes to 0, below the least value 0x80 for two bytes.
  if (value < form->least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacement;
  length = count;
  return value;
}

void AppendUnit(std::string& out, uint32_t unit) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\u";
  // Four digits, highest first: 0xE9 gives 00e9. Bits above the low 16 would be lost, so larger
  // code points are split beforehand.
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

void AppendString(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length;
    const uint32_t point = NextCodePoint(text, at, length);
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
      out += static_cast<char>(point);
    } else if (point < 0x10000) {
      AppendUnit(out, point);
    } else {
      // A surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give d83d and lower ten
      // bits 0x200 give de00.
      AppendUnit(out, 0xD800 + ((point - 0x10000) >> 10));
      AppendUnit(out, 0xDC00 + ((point - 0x10000) & 0x3FF));
    }
  }
  out += '"';
}

void AppendStamp(std::string& out, const std::optional<int32_t>& stamp) {
  out += stamp ? std::to_string(*stamp) : "null";
}

void AppendStrings(std::string& out, const std::vector<std::string>& texts) {
  out += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    AppendString(out, texts[i]);
  }
  out += ']';
}

}  // namespace

std::string OutcomeLine(const Outcome& outcome) {
  // Format 2 says when the line was written and what its run did; a line that
  // says neither is of format 1.
  const bool second = !outcome.written.empty() || !outcome.run.empty();
  std::string line = second ? "{\"format\":2,\"written\":" : "{\"format\":1";
  if (second) AppendString(line, outcome.written);
  line += ",\"computer\":";
  AppendString(line, outcome.computer);
  line += ",\"account\":";
  AppendString(line, outcome.account);
  line += ",\"view\":";
  AppendString(line, outcome.view);
  line += ",\"check\":";
  AppendString(line, outcome.checkVersion);
  line += ",\"updater\":";
  AppendString(line, outcome.updaterVersion);
  line += ",\"verdict\":";
  AppendString(line, outcome.verdict);
  line += ",\"delivered\":";
  AppendStamp(line, outcome.delivered);
  line += ",\"installed\":";
  AppendStamp(line, outcome.installed);
  line += ",\"reasons\":";
  AppendStrings(line, outcome.reasons);
  line += ",\"left\":";
  AppendStrings(line, outcome.left);
  if (second) {
    line += ",\"run\":";
    // In format 2 an empty run is null, whereas an empty written stays an empty string.
    if (outcome.run.empty()) {
      line += "null";
    } else {
      AppendString(line, outcome.run);
    }
  }
  line += '}';
  return line;
}
