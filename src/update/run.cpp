#include "update/run.h"

#include <cstdint>
#include <optional>

#include "classlib/Forms.h"
#include "platform/win32.h"
#include "update/install.h"
#include "update/literals.h"
#include "update/notices.h"
#include "update/registry_lookups.h"
#include "update/run_guard.h"
#include "update/staging.h"
#include "update/system_reason.h"
#include "update/version_stamps.h"

bool IsQuietMode(const AnsiString& commandLineTail) {
  AnsiString upper = commandLineTail;
  CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.Length()));
  return upper == Literal::QuietWord;
}

AnsiString ToolDirectoryFor(const AnsiString& toolCommandLine) {
  // A Run entry is commonly quoted ("E:\APP\FIREWALL\Firewall.exe" -q); its
  // drive letter is the character after the mark.
  const int driveIndex = (toolCommandLine[1] == '"' && toolCommandLine.Length() > 1) ? 2 : 1;
  return toolCommandLine.SubString(driveIndex, 1) + Literal::DriveSuffix + Literal::ToolDirectory;
}

namespace {

void Update(const AnsiString& commandLineTail) {
  if (ReadLocalMachineString(Literal::PlatformKey, Literal::PlatformValue) != Literal::ZemoPlatform) return;

  // Held from before the staging copy until the staging file is deleted, on
  // every way out, a failure included; never while the firewall tool runs,
  // which has no time limit.
  std::optional<RunGuard> guard(std::in_place, Literal::RunGuard, Literal::RunGuardLimitMs);
  // Another run is staging through the same file: this one ends as if
  // nothing had been delivered, touching nothing.
  if (!guard->Taken()) return;

  // C:\data.ini belongs to the run. A run killed between its copy and the
  // reset below leaves the delivery's marks on it, which the copy refuses to
  // replace: they go first, or every later run would fail to stage.
  ResetAttributes(Literal::StagingFile);
  const Win32Result staged = CopyReplacing(Literal::DeliveredConfiguration, Literal::StagingFile);
  ResetAttributes(Literal::StagingFile);

  const AnsiString toolCommandLine = ReadCurrentUserString(Literal::AutostartKey, Literal::FirewallValue);
  if (toolCommandLine.IsEmpty()) {
    DeleteStagingFile(Literal::StagingFile);
    guard.reset();
    if (!IsQuietMode(commandLineTail)) ShowInformation(Literal::NotRegisteredNotice);
    return;
  }

  const AnsiString toolDirectory = ToolDirectoryFor(toolCommandLine);
  const AnsiString installedConfiguration = toolDirectory + Literal::InstalledConfiguration;
  const AnsiString workFile = toolDirectory + Literal::InstallWorkFile;
  const AnsiString backupFile = toolDirectory + Literal::InstallBackupFile;

  // What a killed run left is settled first, delivery or not, so that the
  // installed version is read from what is really in place.
  const Settled settled = SettleInterruptedInstall(installedConfiguration, workFile, backupFile);
  if (settled.outcome != Settled::Clear) {
    DeleteStagingFile(Literal::StagingFile);
    guard.reset();
    // A folder in the way is no failed call: the sentence is its own reason.
    throw Exception(Literal::InstallFailed + installedConfiguration + "\r\n" +
                    (settled.outcome == Settled::FolderInTheWay
                         ? Literal::FolderInTheWay + settled.path
                         : WithSystemReason(Literal::BackupKept + settled.path, settled.error)));
  }

  // Whatever sits at the staging path when nothing was staged this run is a
  // leftover or a stranger's file: never install it. Only a delivery that is
  // not there at all is nothing to do; one that is there and could not be
  // staged (a refused right, the old file not replaceable, a full drive) is a
  // failure, or every run of this account would end in silence.
  if (!staged) {
    DeleteStagingFile(Literal::StagingFile);
    if (staged.error == ERROR_FILE_NOT_FOUND || staged.error == ERROR_PATH_NOT_FOUND) return;
    throw Exception(WithSystemReason(Literal::StagingFailed + AnsiString(Literal::StagingFile), staged.error));
  }

  const int32_t installedVersion = ReadVersionStamp(installedConfiguration);
  const int32_t deliveredVersion = ReadVersionStamp(Literal::StagingFile);
  if (deliveredVersion <= installedVersion) {
    DeleteStagingFile(Literal::StagingFile);
    return;
  }

  const Win32Result installed = InstallWhole(Literal::StagingFile, installedConfiguration, workFile, backupFile);
  DeleteStagingFile(Literal::StagingFile);
  guard.reset();
  const Win32Result started = RunAndWait(toolCommandLine, toolDirectory);

  // A failed install or start is never announced as a finished update.
  if (!installed || !started) {
    AnsiString failure;
    if (!installed) failure = WithSystemReason(Literal::InstallFailed + installedConfiguration, installed.error);
    if (!started) {
      failure +=
          (failure.IsEmpty() ? "" : "\r\n") + WithSystemReason(Literal::StartFailed + toolCommandLine, started.error);
    }
    throw Exception(failure);
  }
  if (!IsQuietMode(commandLineTail)) ShowInformation(Literal::FinishedNotice);
}

}  // namespace

int RunUpdate(const char* commandLineTail) {
  try {
    Update(commandLineTail);
  } catch (const Exception& exception) {
    Application->ShowException(exception);
  }
  return 0;
}
