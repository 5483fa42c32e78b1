#include "update/registry_lookups.h"

#include "classlib/Registry.h"

static AnsiString ReadRegistryString(HKEY root, const AnsiString& key, const AnsiString& valueName) {
  TRegistry registry;  // full access, lazy write: the key is created when missing
  registry.RootKey = root;
  if (!registry.OpenKey(key, true)) return AnsiString();
  return registry.ReadString(valueName);
}

AnsiString ReadLocalMachineString(AnsiString key, AnsiString valueName) {
  return ReadRegistryString(HKEY_LOCAL_MACHINE, key, valueName);
}

AnsiString ReadCurrentUserString(AnsiString key, AnsiString valueName) {
  return ReadRegistryString(HKEY_CURRENT_USER, key, valueName);
}
