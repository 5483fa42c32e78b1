// The update run: one pass from the platform test to the relaunch of the
// firewall tool, over the operations below and nothing else.
#pragma once

#include <cstdint>

#include "classlib/AnsiString.h"
#include "classlib/SysUtils.h"
#include "update/install.h"

class UpdateOperations {
 public:
  virtual ~UpdateOperations() = default;
  virtual AnsiString ReadLocalMachineString(const AnsiString& key, const AnsiString& valueName) = 0;
  virtual AnsiString ReadCurrentUserString(const AnsiString& key, const AnsiString& valueName) = 0;
  virtual int32_t ReadVersionStamp(const AnsiString& path) = 0;
  // The machine-wide guard, held from before the staging copy until the
  // staging file is deleted. False when another run kept it past the limit.
  virtual bool TakeRunGuard() = 0;
  virtual void ReleaseRunGuard() = 0;
  virtual Settled SettleInterruptedInstall(const AnsiString& target, const AnsiString& workFile,
                                           const AnsiString& backupFile) = 0;
  // True when the target now holds the source's content.
  virtual bool CopyReplacing(const AnsiString& source, const AnsiString& target) = 0;
  // True when the target now holds the source's content; otherwise it is as
  // it was, byte for byte.
  virtual bool InstallWhole(const AnsiString& source, const AnsiString& target, const AnsiString& workFile,
                            const AnsiString& backupFile) = 0;
  virtual void ResetAttributes(const AnsiString& path) = 0;
  virtual void DeleteStagingFile(const AnsiString& path) = 0;
  // True when the tool started; it has ended by the time this returns.
  virtual bool RunAndWait(const AnsiString& commandLine, const AnsiString& workingDirectory) = 0;
  virtual void ShowInformation(const AnsiString& text) = 0;
  virtual void ShowFailure(const Exception& exception) = 0;
};

// Result 0 on every path, a handled failure included.
int RunUpdate(const AnsiString& commandLineTail, UpdateOperations& operations);

// Quiet mode: the whole tail, upper-cased by the system's ANSI rules, is SILENT.
bool IsQuietMode(const AnsiString& commandLineTail);

// The tool directory from the tool's registered command line: its drive letter,
// then ":\APP\FIREWALL\". A quoted command line takes the letter after the mark.
AnsiString ToolDirectoryFor(const AnsiString& toolCommandLine);
