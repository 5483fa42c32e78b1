// The class library's 8-bit string: every path, key, value and message of the
// program travels in one. Text is in the system's ANSI code page; the empty
// string stands for "not found". Indexing is 1-based, as in the class library.
#pragma once

#include <cstddef>
#include <string>

class AnsiString {
 public:
  AnsiString() = default;
  AnsiString(const char* text);  // NOLINT(google-explicit-constructor): literals convert as in the class library
  AnsiString(const char* text, std::size_t length);
  explicit AnsiString(std::string text);
  AnsiString(const AnsiString& other);
  AnsiString& operator=(const AnsiString& other);
  AnsiString(AnsiString&& other) noexcept = default;
  AnsiString& operator=(AnsiString&& other) noexcept = default;
  ~AnsiString() = default;

  int Length() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  const char* c_str() const { return text_.c_str(); }
  // Writable characters, for Win32 calls that work in place; valid until the next change.
  char* data() { return text_.data(); }
  const std::string& str() const { return text_; }

  // 1-based character access.
  char operator[](int index) const { return text_[static_cast<std::size_t>(index - 1)]; }
  // Up to count characters from the 1-based index on.
  AnsiString SubString(int index, int count) const;
  void SetLength(int length);

  AnsiString& operator+=(const AnsiString& other);
  friend AnsiString operator+(const AnsiString& left, const AnsiString& right);
  friend bool operator==(const AnsiString& left, const AnsiString& right) { return left.text_ == right.text_; }
  friend bool operator!=(const AnsiString& left, const AnsiString& right) { return !(left == right); }

 private:
  std::string text_;
};
