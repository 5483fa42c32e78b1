#pragma once

#include "classlib/AnsiString.h"
#include "platform/win32.h"

// A string value below HKEY_LOCAL_MACHINE / HKEY_CURRENT_USER. Empty when the
// key cannot be opened with full access or the value is missing or empty; the
// key is created when it is missing. Raises ERegistryException for a value of
// another type or one that cannot be read.
AnsiString ReadLocalMachineString(AnsiString key, AnsiString valueName);
AnsiString ReadCurrentUserString(AnsiString key, AnsiString valueName);

// What a run's read of a string value finds, learned without creating or
// changing anything: the key is only opened where it exists, and the full
// access a run asks for is only asked for and let go at once.
struct StringValueSeen {
  bool keyExists = false;
  // The key exists and this account is granted full access to it: without
  // it a run takes the value for absent.
  bool fullAccess = false;
  // The key is missing and this account may create it, as a run does.
  bool mayCreate = false;
  AnsiString text;  // what a run reads: empty wherever it reads nothing
};
// Raises what the run's read raises, where a run would read the value. view:
// 0 for this program's own registry view (the run's), or KEY_WOW64_32KEY /
// KEY_WOW64_64KEY to look into the other one.
StringValueSeen InspectRegistryString(HKEY root, const AnsiString& key, const AnsiString& valueName, REGSAM view = 0);
