/*
 * Copies, unmarks and deletes the staging file and runs the tool; only the copy and the start
 * report failure.
 */
#include "update/staging.h"

#include "platform/handles.h"
#include "platform/win32.h"

bool CopyReplacing(const AnsiString& source, const AnsiString& target) {
  return CopyFileA(source.c_str(), target.c_str(), FALSE) != FALSE;
}

// CopyFileA carries the source's attributes over, and DeleteFileA refuses a read-only file, so
// this comes before the delete.
void ResetAttributes(const AnsiString& path) { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL); }

void DeleteStagingFile(const AnsiString& path) { DeleteFileA(path.c_str()); }

bool RunAndWait(const AnsiString& commandLine, const AnsiString& workingDirectory) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // CreateProcessA may write into the command line, so it gets its own copy.
  AnsiString modifiableCommandLine = commandLine;
  unique_process_information process;
  if (!CreateProcessA(nullptr, modifiableCommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      workingDirectory.c_str(), &startup, process.put())) {
    return false;
  }
  // The exit code is not read: a tool that ends with an error still counts as started.
  WaitForSingleObject(process.get().hProcess, INFINITE);
  return true;
}
