/*
 * Keeps one registry key open and reads text values from it. OpenKey fills currentKey_, ReadString
 * queries through it, and the next OpenKey, CloseKey or the destructor releases it.
 */
#include "classlib/Registry.h"

#include <cstring>

#include "classlib/SysUtils.h"

bool TRegistry::OpenKey(const AnsiString& key, bool canCreate) {
  // The old key goes first, so after a failed open no key is current.
  CloseKey();
  const AnsiString path = (key.Length() > 0 && key[1] == '\\') ? key.SubString(2, key.Length() - 1) : key;

  unique_hkey opened;
  LONG result;
  if (canCreate && !path.IsEmpty()) {
    DWORD disposition = 0;
    result = RegCreateKeyExA(RootKey, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, Access, nullptr, opened.put(),
                             &disposition);
  } else {
    result = RegOpenKeyExA(RootKey, path.c_str(), 0, Access, opened.put());
  }
  if (result != ERROR_SUCCESS) return false;
  currentKey_ = std::move(opened);
  return true;
}

AnsiString TRegistry::ReadString(const AnsiString& name) {
  DWORD type = REG_NONE;
  DWORD size = 0;
  // With no data buffer this call only asks for the size in bytes. For a stored abc with its NUL
  // that is 4; the text is later cut to 3.
  if (RegQueryValueExA(currentKey_.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0) {
    return AnsiString();
  }

  AnsiString text;
  text.SetLength(static_cast<int>(size));
  if (RegQueryValueExA(currentKey_.get(), name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size) !=
      ERROR_SUCCESS) {
    throw ERegistryException(FormatResource(ResourceText::RegistryReadFailed, name));
  }
  // A REG_DWORD, for example, is read without error and refused here.
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    throw ERegistryException(FormatResource(ResourceText::RegistryDataType, name));
  }
  // Stored strings carry their terminating NUL; the text ends at the first one.
  text.SetLength(static_cast<int>(strnlen(text.c_str(), static_cast<std::size_t>(text.Length()))));
  return text;
}

void TRegistry::CloseKey() { currentKey_.reset(); }
