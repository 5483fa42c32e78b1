// IntegerFromText against a second, independent reading of the integer text
// rules, and every value through the texts that write it.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "check.h"
#include "classlib/SysUtils.h"

namespace {

// The rules read another way: strip the leading spaces, take the prefix or
// sign, check the digit set, drop leading zeros, bound the digit count, and
// let the C library convert what is left.
std::optional<int32_t> ReferenceValue(const std::string& text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  const std::string rest = text.substr(start);

  int base = 10;
  bool negative = false;
  std::string digits;
  if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X') {
    base = 16;
    digits = rest.substr(1);
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    base = 16;
    digits = rest.substr(2);
  } else if (rest[0] == '+' || rest[0] == '-') {
    negative = rest[0] == '-';
    digits = rest.substr(1);
  } else {
    digits = rest;
  }
  if (digits.empty()) return std::nullopt;
  const char* allowed = base == 16 ? "0123456789ABCDEFabcdef" : "0123456789";
  if (digits.find_first_not_of(allowed) != std::string::npos) return std::nullopt;

  const std::size_t significant = digits.find_first_not_of('0');
  if (significant == std::string::npos) return 0;
  digits.erase(0, significant);
  if (digits.size() > (base == 16 ? 8u : 10u)) return std::nullopt;

  const long long magnitude = std::strtoll(digits.c_str(), nullptr, base);
  if (base == 16) return static_cast<int32_t>(static_cast<uint32_t>(magnitude));
  const long long value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

int32_t Convert(const std::string& text, int32_t fallback) {
  return IntegerFromText(AnsiString(text.data(), text.size()), fallback);
}

// Every way the rules allow to write value must read back as value.
void RoundTrip(int32_t value) {
  const auto pattern = static_cast<uint32_t>(value);
  char decimal[16];
  char upperHex[16];
  char lowerHex[16];
  std::snprintf(decimal, sizeof decimal, "%" PRId32, value);
  std::snprintf(upperHex, sizeof upperHex, "%" PRIX32, pattern);
  std::snprintf(lowerHex, sizeof lowerHex, "%08" PRIx32, pattern);

  const std::string texts[] = {
      decimal,
      std::string("  ") + decimal,
      value >= 0 ? std::string("+") + decimal : std::string("-000") + (decimal + 1),
      std::string("$") + upperHex,
      std::string("0x") + lowerHex,
      std::string("X000") + upperHex,
      std::string(" 0X") + upperHex,
  };
  for (const std::string& text : texts) {
    Require(Convert(text, value == 1 ? 2 : 1) == value, "a written value reads back", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Two fallbacks tell a valid text (the same value both times) from an
  // invalid one (each fallback back unchanged).
  const int32_t withZero = Convert(text, 0);
  const int32_t withOne = Convert(text, 1);
  const std::optional<int32_t> expected = ReferenceValue(text);
  if (expected) {
    Require(withZero == *expected && withOne == *expected, "a valid text gives its value", text);
    RoundTrip(*expected);
  } else {
    Require(withZero == 0 && withOne == 1, "an invalid text gives the fallback", text);
  }

  // The input's first four bytes as a value of their own, to reach the whole range.
  if (size >= 4) {
    uint32_t pattern = 0;
    std::memcpy(&pattern, data, sizeof pattern);
    RoundTrip(static_cast<int32_t>(pattern));
  }
  return 0;
}
