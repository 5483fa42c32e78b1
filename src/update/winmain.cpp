// The update run over the real registry, files, firewall tool and screen.
#include "classlib/Forms.h"
#include "platform/win32.h"
#include "update/install.h"
#include "update/literals.h"
#include "update/notices.h"
#include "update/registry_lookups.h"
#include "update/run.h"
#include "update/run_guard.h"
#include "update/staging.h"
#include "update/version_stamps.h"

namespace {

class SystemOperations final : public UpdateOperations {
 public:
  AnsiString ReadLocalMachineString(const AnsiString& key, const AnsiString& valueName) override {
    return ::ReadLocalMachineString(key, valueName);
  }
  AnsiString ReadCurrentUserString(const AnsiString& key, const AnsiString& valueName) override {
    return ::ReadCurrentUserString(key, valueName);
  }
  int32_t ReadVersionStamp(const AnsiString& path) override { return ::ReadVersionStamp(path); }
  bool TakeRunGuard() override { return guard_.Take(Literal::RunGuard, Literal::RunGuardLimitMs); }
  void ReleaseRunGuard() override { guard_.Release(); }
  Settled SettleInterruptedInstall(const AnsiString& target, const AnsiString& workFile,
                                   const AnsiString& backupFile) override {
    return ::SettleInterruptedInstall(target, workFile, backupFile);
  }
  bool CopyReplacing(const AnsiString& source, const AnsiString& target) override {
    return ::CopyReplacing(source, target);
  }
  bool InstallWhole(const AnsiString& source, const AnsiString& target, const AnsiString& workFile,
                    const AnsiString& backupFile) override {
    return ::InstallWhole(source, target, workFile, backupFile);
  }
  void ResetAttributes(const AnsiString& path) override { ::ResetAttributes(path); }
  void DeleteStagingFile(const AnsiString& path) override { ::DeleteStagingFile(path); }
  bool RunAndWait(const AnsiString& commandLine, const AnsiString& workingDirectory) override {
    return ::RunAndWait(commandLine, workingDirectory);
  }
  void ShowInformation(const AnsiString& text) override { ::ShowInformation(text); }
  void ShowFailure(const Exception& exception) override { Application->ShowException(exception); }

 private:
  RunGuard guard_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLineTail, int) {
  SystemOperations operations;
  return RunUpdate(commandLineTail, operations);
}
