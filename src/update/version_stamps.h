#pragma once

#include <cstdint>

#include "classlib/AnsiString.h"

// The integer under [VERSION] VERSION= of an INI-format file; 0 when the file,
// the section or the key is missing or the text is not a valid integer.
int32_t ReadVersionStamp(AnsiString path);

// What the run's read of a stamp finds, for the workstation check: the text
// under [VERSION] VERSION= as the profile lookup gives it, and whether it is
// a whole number by the class library's rules. A text that is not one reads
// as 0, which must never be taken for a stamp written as 0.
struct StampSeen {
  int32_t stamp = 0;  // what ReadVersionStamp gives
  AnsiString text;    // empty when the file, the section or the key is missing
  bool whole = false;
};
StampSeen InspectVersionStamp(AnsiString path);
