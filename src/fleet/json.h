// The JSON text of the fleet's lines, written and read in one place.
//
// The reader is our own, strict and small, and not a JSON library: a
// header-only library added about 70 KB to UpdaterCheck.exe and quotes the
// input in its error texts (a hostile line would then be printed by the
// summary), and a line's duplicate keys and its depth would still need code
// of ours around it. Every line comes from a user's machine: the reader takes
// it as untrusted, bounds its recursion, and says why it refuses a text in
// words of its own, never with the text's bytes.
// Portable: the standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Why a text is not read: a short cause in the summary's own words.
struct JsonRejected {
  std::string cause;
};

// A value as the lines use them, and true and false, which they do not, so
// that such a line is refused as of the wrong type rather than as not JSON.
struct JsonValue {
  enum class Kind { Null, Boolean, Integer, String, Array, Object };
  Kind kind = Kind::Null;
  int32_t integer = 0;
  std::string text;  // UTF-8, escapes undone
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;  // in the text's order, each key once
};

// One JSON text, blanks (space, tab) around it allowed; no comments, no
// trailing commas, no leading zeros, whole numbers of 32 bits only, a key
// once per object, nested at most 16 deep. Throws JsonRejected.
JsonValue ReadJson(std::string_view text);

// The writer's halves: ASCII only. A string's characters outside printable
// ASCII are written as \uXXXX, read from UTF-8; a byte that is not UTF-8 is
// written as U+FFFD.
void AppendJsonString(std::string& out, std::string_view utf8);
void AppendJsonInteger(std::string& out, const std::optional<int32_t>& value);  // null when none
void AppendJsonStrings(std::string& out, const std::vector<std::string>& texts);

// The code point that starts at text[at] and how many bytes it takes; a byte
// that does not start a well-formed UTF-8 sequence (a stray continuation, an
// overlong form, a surrogate, past U+10FFFF, cut short) is one byte of
// U+FFFD. Shared with the summary, which shows names as UTF-8.
constexpr uint32_t kReplacementCharacter = 0xFFFD;
uint32_t NextCodePoint(std::string_view text, std::size_t at, std::size_t& length);
void AppendUtf8(std::string& out, uint32_t point);
