#include "update/registry_lookups.h"

#include "classlib/Registry.h"
#include "platform/handles.h"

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

namespace {

// The key path as RegOpenKeyExA takes it, without the marks at its ends.
AnsiString Trimmed(AnsiString path) {
  while (path.Length() > 0 && path[path.Length()] == '\\') path.SetLength(path.Length() - 1);
  return (path.Length() > 0 && path[1] == '\\') ? path.SubString(2, path.Length() - 1) : path;
}

bool Granted(HKEY root, const AnsiString& path, REGSAM access) {
  unique_hkey opened;
  return RegOpenKeyExA(root, path.c_str(), 0, access, opened.put()) == ERROR_SUCCESS;
}

// RegCreateKeyExA makes every missing key of the path below the nearest one
// that exists, which must grant the right to make subkeys.
bool MayCreate(HKEY root, AnsiString path, REGSAM view) {
  for (;;) {
    int slash = 0;
    for (int i = path.Length(); i >= 1 && slash == 0; --i) {
      if (path[i] == '\\') slash = i;
    }
    path = slash == 0 ? AnsiString() : path.SubString(1, slash - 1);
    unique_hkey parent;
    const LONG status = RegOpenKeyExA(root, path.IsEmpty() ? nullptr : path.c_str(), 0, KEY_READ | view, parent.put());
    if (status == ERROR_SUCCESS) return Granted(root, path, KEY_CREATE_SUB_KEY | view);
    if (path.IsEmpty()) return false;
  }
}

}  // namespace

StringValueSeen InspectRegistryString(HKEY root, const AnsiString& key, const AnsiString& valueName, REGSAM view) {
  StringValueSeen seen;
  const AnsiString path = Trimmed(key);
  TRegistry registry;
  registry.RootKey = root;
  registry.Access = KEY_READ | view;
  seen.keyExists = registry.OpenKey(path, false);
  if (!seen.keyExists) {
    seen.mayCreate = MayCreate(root, path, view);
    return seen;
  }
  // The run's own open: TRegistry's full access, in the run's view.
  seen.fullAccess = Granted(root, path, KEY_ALL_ACCESS | view);
  if (seen.fullAccess) seen.text = registry.ReadString(valueName);
  return seen;
}
