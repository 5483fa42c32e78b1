// The unit tests' answer to a bad argument handed to a test double: the
// running test fails, naming the call and the argument.
#include <gtest/gtest.h>

#include "fake_win32.h"

void ReportBadArgument(const std::string& what) { ADD_FAILURE() << what; }
