/*
 * Implements the copy-on-write string: copies share one buffer through text_, and every change
 * goes through Unique, which first gives the string a buffer of its own. Work that may need memory
 * runs inside ClassLibraryAllocation. A change that bypassed Unique would show up in all copies.
 */
#include "classlib/AnsiString.h"

#include <algorithm>
#include <utility>

#include "classlib/SysUtils.h"

const std::string& AnsiString::Empty() {
  static const std::string empty;
  return empty;
}

std::string& AnsiString::Unique() {
  if (!text_) {
    text_ = std::make_shared<std::string>();
  } else if (text_.use_count() > 1) {
    // Shared characters are copied here, so the other holders keep the old text.
    text_ = std::make_shared<std::string>(*text_);
  }
  return *text_;
}

AnsiString::AnsiString(const char* text) {
  if (text != nullptr && *text != '\0') ClassLibraryAllocation([&] { text_ = std::make_shared<std::string>(text); });
}

AnsiString::AnsiString(const char* text, std::size_t length) {
  if (length > 0) ClassLibraryAllocation([&] { text_ = std::make_shared<std::string>(text, length); });
}

AnsiString::AnsiString(std::string text) {
  if (!text.empty()) ClassLibraryAllocation([&] { text_ = std::make_shared<std::string>(std::move(text)); });
}

char* AnsiString::data() {
  return ClassLibraryAllocation([&] { return Unique().data(); });
}

AnsiString AnsiString::SubString(int index, int count) const {
  if (index < 1) index = 1;
  // With "ABCDE", index 4 and count 10, the count is cut to 5 - 4 + 1 = 2, giving "DE".
  if (count <= 0 || index > Length()) return AnsiString();
  return AnsiString(c_str() + (index - 1), static_cast<std::size_t>(std::min(count, Length() - index + 1)));
}

void AnsiString::SetLength(int length) {
  const auto size = static_cast<std::size_t>(length < 0 ? 0 : length);
  // Returning early keeps the characters shared when nothing changes.
  if (size == str().size()) return;
  ClassLibraryAllocation([&] { Unique().resize(size); });
}

AnsiString& AnsiString::operator+=(const AnsiString& other) {
  // Appending a string to itself is safe: after Unique, other.str() is either
  // this string's own characters or those of the copy other still holds.
  if (!other.IsEmpty()) ClassLibraryAllocation([&] { Unique() += other.str(); });
  return *this;
}

AnsiString operator+(const AnsiString& left, const AnsiString& right) {
  AnsiString result(left);
  result += right;
  return result;
}
