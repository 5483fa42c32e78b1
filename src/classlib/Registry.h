// The class library's registry object: one open key at a time, under a root.
#pragma once

#include "classlib/AnsiString.h"
#include "platform/handles.h"
#include "platform/win32.h"

class TRegistry {
 public:
  // Full access and lazy write, the class library's defaults; root HKEY_CURRENT_USER.
  TRegistry() = default;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;
  ~TRegistry() { CloseKey(); }

  HKEY RootKey = HKEY_CURRENT_USER;
  REGSAM Access = KEY_ALL_ACCESS;
  // With lazy write on, closing a key leaves flushing to the registry.
  bool LazyWrite = true;

  // Opens key below RootKey, creating it and the keys on its path when
  // canCreate is set. One leading backslash is dropped. False when the
  // registry refuses; nothing is raised.
  bool OpenKey(const AnsiString& key, bool canCreate);
  // The text of a string value of the open key; empty when the value is
  // missing or has no data. Raises ERegistryException for data of another
  // type or a read that fails.
  AnsiString ReadString(const AnsiString& name);
  void CloseKey();
  HKEY CurrentKey() const { return currentKey_.get(); }

 private:
  unique_hkey currentKey_;
};
