// What Windows says of a failed call, for the failure display: the helpdesk
// reads the cause (a refused right, a file held open, a full drive) instead
// of guessing it from the program's own sentence.
#pragma once

#include "classlib/AnsiString.h"
#include "platform/win32.h"

// The result of one of the run's file or process operations: the error that
// Windows gave for the call that failed, ERROR_SUCCESS when all went through.
struct Win32Result {
  DWORD error = ERROR_SUCCESS;
  explicit operator bool() const { return error == ERROR_SUCCESS; }
};

// The system's text for error, in the system's language, without the line
// break that FormatMessageA ends it with; "error N" where the system has no
// text for it.
AnsiString SystemReason(DWORD error);

// sentence, then ": " and the system's text for error.
AnsiString WithSystemReason(const AnsiString& sentence, DWORD error);
