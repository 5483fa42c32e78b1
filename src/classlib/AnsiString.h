// The class library's 8-bit string: every path, key, value and message of the
// program travels in one. Text is in the system's ANSI code page; the empty
// string stands for "not found". Indexing is 1-based, as in the class library.
// Copies share their characters until one of them is changed, so copying a
// string, and so raising an exception that carries one, needs no memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class AnsiString {
 public:
  AnsiString() = default;
  AnsiString(const char* text);  // NOLINT(google-explicit-constructor): literals convert as in the class library
  AnsiString(const char* text, std::size_t length);
  explicit AnsiString(std::string text);

  int Length() const { return static_cast<int>(str().size()); }
  bool IsEmpty() const { return Length() == 0; }
  const char* c_str() const { return str().c_str(); }
  // Writable characters of this string alone, for Win32 calls that work in
  // place; valid until the next change.
  char* data();
  const std::string& str() const { return text_ ? *text_ : Empty(); }

  // 1-based character access.
  char operator[](int index) const { return str()[static_cast<std::size_t>(index - 1)]; }
  // Up to count characters from the 1-based index on.
  AnsiString SubString(int index, int count) const;
  void SetLength(int length);

  AnsiString& operator+=(const AnsiString& other);
  friend AnsiString operator+(const AnsiString& left, const AnsiString& right);
  friend bool operator==(const AnsiString& left, const AnsiString& right) { return left.str() == right.str(); }
  friend bool operator!=(const AnsiString& left, const AnsiString& right) { return !(left == right); }

 private:
  static const std::string& Empty();
  // The characters, made this string's own before a change.
  std::string& Unique();

  std::shared_ptr<std::string> text_;  // null for the empty string
};
