// The class library's INI-file objects: a path and reads through the Win32
// profile lookup. Nothing is opened or created when the object is made, and
// nothing is ever written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "classlib/AnsiString.h"

class TCustomIniFile {
 public:
  explicit TCustomIniFile(AnsiString fileName) : FileName(std::move(fileName)) {}
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;
  virtual ~TCustomIniFile() = default;

  // Made through the class library's allocation: exhausted memory while one
  // is made is EOutOfMemory.
  static void* operator new(std::size_t size);
  static void operator delete(void* block) noexcept;

  virtual AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& defaultText) = 0;
  // The entry's text converted by IntegerFromText; defaultValue when it is
  // missing or not a valid integer.
  int32_t ReadInteger(const AnsiString& section, const AnsiString& ident, int32_t defaultValue);

  const AnsiString FileName;
};

class TIniFile : public TCustomIniFile {
 public:
  using TCustomIniFile::TCustomIniFile;
  // At most 2047 characters of the value: the profile lookup fills a buffer of
  // 2048, its NUL included.
  AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& defaultText) override;

  static constexpr int BufferSize = 2048;
};
