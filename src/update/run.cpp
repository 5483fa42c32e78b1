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

// Releases the guard on every way out of the run, a failure included; the
// run lets it go itself before it starts the firewall tool.
class GuardHeld {
 public:
  explicit GuardHeld(UpdateOperations& op) : op_(op) {}
  GuardHeld(const GuardHeld&) = delete;
  GuardHeld& operator=(const GuardHeld&) = delete;
  ~GuardHeld() { Release(); }
  void Release() {
    if (held_) op_.ReleaseRunGuard();
    held_ = false;
  }

 private:
  UpdateOperations& op_;
  bool held_ = true;
};

void Update(const AnsiString& commandLineTail, UpdateOperations& op) {
  if (op.ReadLocalMachineString(Literal::PlatformKey, Literal::PlatformValue) != Literal::ZemoPlatform) return;

  // Another run is staging through the same file: this one ends as if
  // nothing had been delivered, touching nothing.
  if (!op.TakeRunGuard()) return;
  GuardHeld guard(op);

  const bool staged = op.CopyReplacing(Literal::DeliveredConfiguration, Literal::StagingFile);
  op.ResetAttributes(Literal::StagingFile);

  const AnsiString toolCommandLine = op.ReadCurrentUserString(Literal::AutostartKey, Literal::FirewallValue);
  if (toolCommandLine.IsEmpty()) {
    op.DeleteStagingFile(Literal::StagingFile);
    guard.Release();
    if (!IsQuietMode(commandLineTail)) op.ShowInformation(Literal::NotRegisteredNotice);
    return;
  }

  const AnsiString toolDirectory = ToolDirectoryFor(toolCommandLine);
  const AnsiString installedConfiguration = toolDirectory + Literal::InstalledConfiguration;
  const AnsiString workFile = toolDirectory + Literal::InstallWorkFile;
  const AnsiString backupFile = toolDirectory + Literal::InstallBackupFile;

  // What a killed run left is settled first, delivery or not, so that the
  // installed version is read from what is really in place.
  const Settled settled = op.SettleInterruptedInstall(installedConfiguration, workFile, backupFile);
  if (settled.outcome != Settled::Clear) {
    op.DeleteStagingFile(Literal::StagingFile);
    guard.Release();
    throw Exception(Literal::InstallFailed + installedConfiguration + "\r\n" +
                    (settled.outcome == Settled::FolderInTheWay ? Literal::FolderInTheWay : Literal::BackupKept) +
                    settled.path);
  }

  // Whatever sits at the staging path when nothing was delivered this run is
  // a leftover or a stranger's file: never install it.
  if (!staged) {
    op.DeleteStagingFile(Literal::StagingFile);
    return;
  }

  const int32_t installedVersion = op.ReadVersionStamp(installedConfiguration);
  const int32_t deliveredVersion = op.ReadVersionStamp(Literal::StagingFile);
  if (deliveredVersion <= installedVersion) {
    op.DeleteStagingFile(Literal::StagingFile);
    return;
  }

  const bool installed = op.InstallWhole(Literal::StagingFile, installedConfiguration, workFile, backupFile);
  op.DeleteStagingFile(Literal::StagingFile);
  // Never held while the firewall tool runs: that has no time limit.
  guard.Release();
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
