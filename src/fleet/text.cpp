#include "fleet/text.h"

#include <cstdint>

#include "fleet/json.h"

namespace {

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// UTF-16 of either byte order to UTF-8, a surrogate pair as one code point.
bool Utf8FromUtf16(std::string_view bytes, bool bigEndian, std::string& text, std::string& cause) {
  if (bytes.size() % 2 != 0) {
    cause = "UTF-16 text cut short";
    return false;
  }
  const auto unitAt = [&](std::size_t at) {
    const auto first = static_cast<unsigned char>(bytes[at]), second = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<uint32_t>(bigEndian ? first << 8 | second : second << 8 | first);
  };
  for (std::size_t at = 0; at < bytes.size(); at += 2) {
    uint32_t point = unitAt(at);
    if (point >= 0xD800 && point <= 0xDBFF && at + 2 < bytes.size()) {
      const uint32_t low = unitAt(at + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      }
    }
    if (point >= 0xD800 && point <= 0xDFFF) {
      cause = "a lone surrogate in UTF-16 text";
      return false;
    }
    AppendUtf8(text, point);
  }
  return true;
}

}  // namespace

bool DecodeText(std::string_view bytes, std::string& text, std::string& cause) {
  text.clear();
  if (bytes.substr(0, 2) == "\xFF\xFE") return Utf8FromUtf16(bytes.substr(2), false, text, cause);
  if (bytes.substr(0, 2) == "\xFE\xFF") return Utf8FromUtf16(bytes.substr(2), true, text, cause);
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  text.assign(bytes);
  return true;
}

std::vector<std::string_view> LinesSayingSomething(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!IsBlankLine(line)) lines.push_back(line);
  }
  return lines;
}
