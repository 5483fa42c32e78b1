#include "update/install.h"

#include "platform/handles.h"
#include "platform/win32.h"
#include "update/staging.h"

namespace {

// What a killed run left at a fixed name is never used as it stands. A
// read-only file is not deleted, so its marks go first.
void RemoveLeftover(const AnsiString& path) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
}

// The copy's bytes reach the disk before the copy takes the configuration's
// place: a power cut just after the replacement must not leave a file whose
// name is in place and whose contents never were written.
Win32Result FlushToDisk(const AnsiString& path) {
  const unique_hfile file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || !FlushFileBuffers(file.get())) return {GetLastError()};
  return {};
}

Win32Result PutInPlace(const AnsiString& workFile, const AnsiString& target, const AnsiString& backupFile,
                       bool targetExists) {
  // Nothing installed yet: no rights or marks to keep, and a configuration
  // that appeared meanwhile is not overwritten.
  if (!targetExists) {
    if (MoveFileExA(workFile.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
    return {GetLastError()};
  }
  // With a backup name, every documented failure leaves both files under
  // names we know: without one, ERROR_UNABLE_TO_MOVE_REPLACEMENT leaves the
  // old configuration gone.
  if (ReplaceFileA(target.c_str(), workFile.c_str(), backupFile.c_str(), 0, nullptr, nullptr)) return {};
  const DWORD error = GetLastError();
  // The old configuration already went to the backup name and the new one
  // could not follow: the old one goes back. Should that fail too, the backup
  // is the one copy left and stays.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
    MoveFileExA(backupFile.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
  }
  return {error};
}

}  // namespace

Win32Result InstallWhole(const AnsiString& source, const AnsiString& target, const AnsiString& workFile,
                         const AnsiString& backupFile) {
  const DWORD targetAttributes = GetFileAttributesA(target.c_str());
  const bool targetExists = targetAttributes != INVALID_FILE_ATTRIBUTES;
  RemoveLeftover(workFile);
  // Admins freeze a configuration by marking it read-only; a folder in its
  // place is never moved. Both refusals are named as Windows names them.
  if (targetExists && (targetAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {ERROR_ACCESS_DENIED};
  if (targetExists && (targetAttributes & FILE_ATTRIBUTE_READONLY) != 0) return {ERROR_FILE_READ_ONLY};

  // A backup left beside a whole configuration is of no use; one left where
  // the configuration is missing may be the only copy of it, and stays until
  // a whole configuration is in place.
  if (targetExists) RemoveLeftover(backupFile);

  Win32Result installed = CopyReplacing(source, workFile);
  if (installed) installed = FlushToDisk(workFile);
  if (installed) installed = PutInPlace(workFile, target, backupFile, targetExists);
  RemoveLeftover(workFile);
  if (installed) RemoveLeftover(backupFile);
  return installed;
}

Leftovers InspectInterruptedInstall(const AnsiString& target, const AnsiString& workFile,
                                    const AnsiString& backupFile) {
  const DWORD targetAttributes = GetFileAttributesA(target.c_str());
  const DWORD workAttributes = GetFileAttributesA(workFile.c_str());
  const DWORD backupAttributes = GetFileAttributesA(backupFile.c_str());
  const struct {
    DWORD attributes;
    const AnsiString& path;
  } names[] = {{targetAttributes, target}, {workAttributes, workFile}, {backupAttributes, backupFile}};
  Leftovers found;
  for (const auto& name : names) {
    if (name.attributes != INVALID_FILE_ATTRIBUTES && (name.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      found.folderInTheWay = name.path;
      return found;
    }
  }
  found.targetExists = targetAttributes != INVALID_FILE_ATTRIBUTES;
  found.targetReadOnly = found.targetExists && (targetAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  found.workFileLeft = workAttributes != INVALID_FILE_ATTRIBUTES;
  found.backupLeft = backupAttributes != INVALID_FILE_ATTRIBUTES;
  found.backupReadOnly = found.backupLeft && (backupAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  return found;
}

Settled SettleInterruptedInstall(const AnsiString& target, const AnsiString& workFile, const AnsiString& backupFile) {
  const Leftovers found = InspectInterruptedInstall(target, workFile, backupFile);
  // Whatever made a folder there, moving or deleting it could lose what it
  // holds: it stays as it is.
  if (!found.folderInTheWay.IsEmpty()) return {Settled::FolderInTheWay, found.folderInTheWay};

  // Killed between the two renames of the replacement: the old configuration
  // goes back to its name, never over one that appeared meanwhile.
  DWORD putBackError = ERROR_SUCCESS;
  if (found.LoneBackup() && !MoveFileExA(backupFile.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    putBackError = GetLastError();
  }
  if (found.workFileLeft) RemoveLeftover(workFile);
  if (putBackError != ERROR_SUCCESS) return {Settled::BackupKept, backupFile, putBackError};
  if (found.BackupBesideTarget()) RemoveLeftover(backupFile);
  return {};
}
