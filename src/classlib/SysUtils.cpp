#include "classlib/SysUtils.h"

#include <cstring>

AnsiString FormatResource(const char* resourceText, const AnsiString& argument) {
  const char* placeholder = std::strstr(resourceText, "%s");
  if (placeholder == nullptr) return AnsiString(resourceText);
  return AnsiString(resourceText, static_cast<std::size_t>(placeholder - resourceText)) + argument +
         AnsiString(placeholder + 2);
}

// Made while memory is plentiful: raising the exception then only shares it.
static const AnsiString outOfMemoryMessage(ResourceText::OutOfMemory);

void OutOfMemoryError() { throw EOutOfMemory(outOfMemoryMessage); }

namespace {

bool IsDecimalDigit(unsigned char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Digits from begin to end, none missing and nothing after them; leading
// zeros are free, at most eight significant digits follow. The 32-bit
// pattern is read as a signed number.
bool ParseHex(const unsigned char* begin, const unsigned char* end, int32_t& value) {
  if (begin == end) return false;
  uint32_t pattern = 0;
  int significant = 0;
  for (const unsigned char* p = begin; p != end; ++p) {
    const int digit = HexDigitValue(*p);
    if (digit < 0) return false;
    if (significant == 0 && digit == 0) continue;
    if (++significant > 8) return false;
    pattern = (pattern << 4) | static_cast<uint32_t>(digit);
  }
  value = static_cast<int32_t>(pattern);
  return true;
}

// An optional sign directly followed by digits to the end, the value within
// the signed 32-bit range however many leading zeros come first.
bool ParseDecimal(const unsigned char* begin, const unsigned char* end, int32_t& value) {
  bool negative = false;
  if (begin != end && (*begin == '+' || *begin == '-')) {
    negative = *begin == '-';
    ++begin;
  }
  if (begin == end) return false;
  const uint64_t limit = negative ? 2147483648u : 2147483647u;
  uint64_t magnitude = 0;
  for (const unsigned char* p = begin; p != end; ++p) {
    if (!IsDecimalDigit(*p)) return false;
    magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
    if (magnitude > limit) return false;
  }
  value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
  return true;
}

}  // namespace

int32_t IntegerFromText(const AnsiString& text, int32_t fallback) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.c_str());
  const unsigned char* end = p + text.Length();
  while (p != end && *p == ' ') ++p;
  if (p == end) return fallback;

  int32_t value = 0;
  bool valid = false;
  if (*p == '$' || *p == 'x' || *p == 'X') {
    valid = ParseHex(p + 1, end, value);
  } else if (*p == '0' && end - p >= 2 && (p[1] == 'x' || p[1] == 'X')) {
    valid = ParseHex(p + 2, end, value);
  } else {
    valid = ParseDecimal(p, end, value);
  }
  return valid ? value : fallback;
}
