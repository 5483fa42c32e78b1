/*
 * Reads INI entries through the Win32 profile lookup, passing the file name anew on each call; an
 * integer is read as text first and then converted, so a derived class supplies only ReadString.
 */
#include "classlib/IniFiles.h"

#include "classlib/SysUtils.h"
#include "platform/win32.h"

void* TCustomIniFile::operator new(std::size_t size) {
  return ClassLibraryAllocation([size] { return ::operator new(size); });
}

void TCustomIniFile::operator delete(void* block) noexcept { ::operator delete(block); }

int32_t TCustomIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident, int32_t defaultValue) {
  return IntegerFromText(ReadString(section, ident, ""), defaultValue);
}

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& defaultText) {
  AnsiString buffer;
  buffer.SetLength(BufferSize);
  const DWORD count = GetPrivateProfileStringA(section.c_str(), ident.c_str(), defaultText.c_str(), buffer.data(),
                                               BufferSize, FileName.c_str());
  // The count leaves out the NUL: a value of 5 characters shrinks the buffer to length 5.
  buffer.SetLength(static_cast<int>(count < BufferSize ? count : BufferSize - 1));
  return buffer;
}
