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

AnsiString::AnsiString(const char* text) {
  if (text != nullptr) Allocating([&] { text_.assign(text); });
}

AnsiString::AnsiString(const char* text, std::size_t length) {
  Allocating([&] { text_.assign(text, length); });
}

AnsiString::AnsiString(std::string text) : text_(std::move(text)) {}

AnsiString::AnsiString(const AnsiString& other) {
  Allocating([&] { text_ = other.text_; });
}

AnsiString& AnsiString::operator=(const AnsiString& other) {
  if (this != &other) Allocating([&] { text_ = other.text_; });
  return *this;
}

AnsiString AnsiString::SubString(int index, int count) const {
  if (index < 1) index = 1;
  if (count <= 0 || index > Length()) return AnsiString();
  return AnsiString(text_.c_str() + (index - 1), static_cast<std::size_t>(std::min(count, Length() - index + 1)));
}

void AnsiString::SetLength(int length) {
  Allocating([&] { text_.resize(static_cast<std::size_t>(length < 0 ? 0 : length)); });
}

AnsiString& AnsiString::operator+=(const AnsiString& other) {
  Allocating([&] { text_ += other.text_; });
  return *this;
}

AnsiString operator+(const AnsiString& left, const AnsiString& right) {
  AnsiString result(left);
  result += right;
  return result;
}
