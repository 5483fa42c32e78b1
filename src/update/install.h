// Installing the delivered configuration over the firewall tool's own, whole
// or not at all: whenever instfire.ini is there it is either the old
// configuration byte for byte or the delivered one whole, on a full drive,
// with the file held open by the tool, or when the run is killed half-way. A
// kill between the replacement's two renames leaves no instfire.ini, only the
// old one whole as instfire.bak, which the next run puts back.
#pragma once

#include "classlib/AnsiString.h"
#include "update/system_reason.h"

// Copies source to workFile (in target's folder, so on its drive), flushes it
// to disk, then puts it in place of target in one step that keeps target's
// security descriptor and attributes (ReplaceFileA, with backupFile as the
// name the old configuration passes through). A read-only target is one an
// admin froze and is refused. The work file never outlives the call; the
// backup only when it is the one copy of the old configuration left.
// Succeeds when target now holds the source's content; else Windows' error
// for the step that failed (ERROR_FILE_READ_ONLY for a frozen target).
Win32Result InstallWhole(const AnsiString& source, const AnsiString& target, const AnsiString& workFile,
                         const AnsiString& backupFile);

// What an interrupted install can leave beside the configuration, settled
// before anything reads it. A run killed between the two renames of the
// replacement leaves the old configuration under the backup name and none in
// place: it is put back, so that the next comparison is made against it and an
// older delivery is never installed over it.
struct Settled {
  enum Outcome {
    Clear,           // target whole or absent, nothing of ours beside it
    FolderInTheWay,  // path is a folder under one of the three names: nothing moved
    BackupKept,      // path is the backup, the one copy of the configuration, which could not be put back
  };
  Outcome outcome = Clear;
  AnsiString path;
  DWORD error = ERROR_SUCCESS;  // BackupKept: why the backup could not go back
};
Settled SettleInterruptedInstall(const AnsiString& target, const AnsiString& workFile, const AnsiString& backupFile);

// What the settling finds at the three names, read without changing
// anything: the settling acts on it, and the workstation check reports it.
struct Leftovers {
  AnsiString folderInTheWay;  // the first of the three names that is a folder; empty when none is
  bool targetExists = false;
  bool targetReadOnly = false;
  bool workFileLeft = false;
  bool backupLeft = false;
  bool backupReadOnly = false;
  // Killed between the two renames: the backup goes back to the target's name.
  bool LoneBackup() const { return !targetExists && backupLeft; }
  // Beside a whole configuration the backup is of no use and goes.
  bool BackupBesideTarget() const { return targetExists && backupLeft; }
};
Leftovers InspectInterruptedInstall(const AnsiString& target, const AnsiString& workFile, const AnsiString& backupFile);
