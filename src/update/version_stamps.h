#pragma once

#include <cstdint>

#include "classlib/AnsiString.h"

// The integer under [VERSION] VERSION= of an INI-format file; 0 when the file,
// the section or the key is missing or the text is not a valid integer.
int32_t ReadVersionStamp(AnsiString path);
