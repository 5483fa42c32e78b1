#include "update/run.h"

#include "platform/win32.h"
#include "update/literals.h"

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

void Update(const AnsiString& commandLineTail, UpdateOperations& op) {
  if (op.ReadLocalMachineString(Literal::PlatformKey, Literal::PlatformValue) != Literal::ZemoPlatform) return;

  const bool staged = op.CopyReplacing(Literal::DeliveredConfiguration, Literal::StagingFile);
  op.ResetAttributes(Literal::StagingFile);

  const AnsiString toolCommandLine = op.ReadCurrentUserString(Literal::AutostartKey, Literal::FirewallValue);
  if (toolCommandLine.IsEmpty()) {
    op.DeleteStagingFile(Literal::StagingFile);
    if (!IsQuietMode(commandLineTail)) op.ShowInformation(Literal::NotRegisteredNotice);
    return;
  }

  // Whatever sits at the staging path when nothing was delivered this run is
  // a leftover or a stranger's file: never install it.
  if (!staged) {
    op.DeleteStagingFile(Literal::StagingFile);
    return;
  }

  const AnsiString toolDirectory = ToolDirectoryFor(toolCommandLine);
  const AnsiString installedConfiguration = toolDirectory + Literal::InstalledConfiguration;
  const int32_t installedVersion = op.ReadVersionStamp(installedConfiguration);
  const int32_t deliveredVersion = op.ReadVersionStamp(Literal::StagingFile);
  if (deliveredVersion <= installedVersion) {
    op.DeleteStagingFile(Literal::StagingFile);
    return;
  }

  const bool installed =
      op.InstallWhole(Literal::StagingFile, installedConfiguration, toolDirectory + Literal::InstallWorkFile,
                      toolDirectory + Literal::InstallBackupFile);
  op.DeleteStagingFile(Literal::StagingFile);
  const bool started = op.RunAndWait(toolCommandLine, toolDirectory);

  // A failed install or start is never announced as a finished update.
  if (!installed || !started) {
    AnsiString failure;
    if (!installed) failure = Literal::InstallFailed + installedConfiguration;
    if (!started) failure += (failure.IsEmpty() ? "" : "\r\n") + AnsiString(Literal::StartFailed) + toolCommandLine;
    throw Exception(failure);
  }
  if (!IsQuietMode(commandLineTail)) op.ShowInformation(Literal::FinishedNotice);
}

}  // namespace

int RunUpdate(const AnsiString& commandLineTail, UpdateOperations& operations) {
  try {
    Update(commandLineTail, operations);
  } catch (const Exception& exception) {
    operations.ShowFailure(exception);
  }
  return 0;
}
