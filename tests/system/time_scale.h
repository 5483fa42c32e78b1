// How much slower this machine is than the one the tests' waits and limits
// were measured on: the positive decimal number in UPDATER_TEST_TIME_SCALE,
// read as scripts/time-scale.sh reads it (digits with at most one point).
// Anything else ("3x", "1e3", "inf", "-2") counts as not set, never as some
// other number. Header-only, so that the stand-in firewall tool, which links
// nothing of the tests, reads the scale the same way as the tests that time it.
#pragma once

#include <windows.h>

#include <cstdlib>

// ms times the scale given as text (rounded to the nearest; at most
// INFINITE - 1), ms itself when the text is not a positive decimal number.
inline DWORD ScaledMsBy(DWORD ms, const char* scale) {
  if (scale == nullptr || *scale == '\0') return ms;
  // The digits as a whole number, then one division by a power of ten: the
  // scale as close as a double gets, on the x87 of the i686 build too.
  double number = 0, divisor = 1;
  bool point = false, digits = false;
  for (const char* c = scale; *c != '\0'; ++c) {
    if (*c == '.' && !point) {
      point = true;
    } else if (*c >= '0' && *c <= '9') {
      digits = true;
      number = number * 10 + (*c - '0');
      if (point) divisor *= 10;
    } else {
      return ms;
    }
  }
  const double factor = number / divisor;
  if (!digits || !(factor > 0)) return ms;
  const double scaled = ms * factor + 0.5;
  return scaled >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(scaled);
}

// ms times UPDATER_TEST_TIME_SCALE: every wait and limit of the system and
// Win32 tests, and the stand-in tool's --sleep, go through here.
inline DWORD ScaledMs(DWORD ms) { return ScaledMsBy(ms, std::getenv("UPDATER_TEST_TIME_SCALE")); }
