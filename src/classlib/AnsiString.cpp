#include "classlib/AnsiString.h"

#include <algorithm>
#include <new>
#include <utility>

#include "classlib/SysUtils.h"

// Every allocation of the string goes through here, so exhausted memory
// reaches the program as the class library's EOutOfMemory.
template <class F>
static void Allocating(F&& allocate) {
  try {
    allocate();
  } catch (const std::bad_alloc&) {
    OutOfMemoryError();
  }
}

const std::string& AnsiString::Empty() {
  static const std::string empty;
  return empty;
}

std::string& AnsiString::Unique() {
  if (!text_) {
    text_ = std::make_shared<std::string>();
  } else if (text_.use_count() > 1) {
    text_ = std::make_shared<std::string>(*text_);
  }
  return *text_;
}

AnsiString::AnsiString(const char* text) {
  if (text != nullptr && *text != '\0') Allocating([&] { text_ = std::make_shared<std::string>(text); });
}

AnsiString::AnsiString(const char* text, std::size_t length) {
  if (length > 0) Allocating([&] { text_ = std::make_shared<std::string>(text, length); });
}

AnsiString::AnsiString(std::string text) {
  if (!text.empty()) Allocating([&] { text_ = std::make_shared<std::string>(std::move(text)); });
}

char* AnsiString::data() {
  char* characters = nullptr;
  Allocating([&] { characters = Unique().data(); });
  return characters;
}

AnsiString AnsiString::SubString(int index, int count) const {
  if (index < 1) index = 1;
  if (count <= 0 || index > Length()) return AnsiString();
  return AnsiString(c_str() + (index - 1), static_cast<std::size_t>(std::min(count, Length() - index + 1)));
}

void AnsiString::SetLength(int length) {
  const auto size = static_cast<std::size_t>(length < 0 ? 0 : length);
  if (size == str().size()) return;
  Allocating([&] { Unique().resize(size); });
}

AnsiString& AnsiString::operator+=(const AnsiString& other) {
  if (other.IsEmpty()) return *this;
  const AnsiString keep(other);  // other may be this string itself
  Allocating([&] { Unique() += keep.str(); });
  return *this;
}

AnsiString operator+(const AnsiString& left, const AnsiString& right) {
  AnsiString result(left);
  result += right;
  return result;
}
