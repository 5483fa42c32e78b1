// The fuzz targets' answer to a bad argument handed to a test double: stop,
// so that libFuzzer keeps the input that led there.
#include <cstdio>
#include <cstdlib>

#include "fake_win32.h"

void ReportBadArgument(const std::string& what) {
  std::fprintf(stderr, "bad argument to a Win32 double: %s\n", what.c_str());
  std::abort();
}
