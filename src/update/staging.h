// The file and process operations of the update: thin wrappers over the Win32
// calls, taking paths and the command line exactly as given.
#pragma once

#include "classlib/AnsiString.h"

// CopyFileA, replacing an existing target. True when the copy was made.
bool CopyReplacing(const AnsiString& source, const AnsiString& target);
// SetFileAttributesA to FILE_ATTRIBUTE_NORMAL: no read-only or hidden mark left.
void ResetAttributes(const AnsiString& path);
void DeleteStagingFile(const AnsiString& path);
// Starts commandLine in workingDirectory and waits, with no time limit, until
// it has ended. False at once when it could not be started.
bool RunAndWait(const AnsiString& commandLine, const AnsiString& workingDirectory);
