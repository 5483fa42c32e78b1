#pragma once

#include "classlib/AnsiString.h"

// A string value below HKEY_LOCAL_MACHINE / HKEY_CURRENT_USER. Empty when the
// key cannot be opened with full access or the value is missing or empty; the
// key is created when it is missing. Raises ERegistryException for a value of
// another type or one that cannot be read.
AnsiString ReadLocalMachineString(AnsiString key, AnsiString valueName);
AnsiString ReadCurrentUserString(AnsiString key, AnsiString valueName);
