// The file and process operations of the update: thin wrappers over the Win32
// calls, taking paths and the command line exactly as given.
#pragma once

#include "classlib/AnsiString.h"
#include "update/system_reason.h"

// CopyFileA, replacing an existing target: the copy made, or Windows' error.
Win32Result CopyReplacing(const AnsiString& source, const AnsiString& target);
// SetFileAttributesA to FILE_ATTRIBUTE_NORMAL: no read-only or hidden mark
// left, so that the file can be replaced and deleted.
void ResetAttributes(const AnsiString& path);
void DeleteStagingFile(const AnsiString& path);
// Starts commandLine in workingDirectory and waits, with no time limit, until
// it has ended. Windows' error at once when it could not be started.
Win32Result RunAndWait(const AnsiString& commandLine, const AnsiString& workingDirectory);
