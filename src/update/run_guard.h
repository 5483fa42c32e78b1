// The machine-wide guard of a run: every run on the workstation, whoever
// started it, stages through the one file C:\data.ini, so two runs at the
// same moment take turns from the staging copy to the staging delete.
#pragma once

#include "classlib/AnsiString.h"
#include "platform/win32.h"

class RunGuard {
 public:
  RunGuard() = default;
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;
  ~RunGuard();

  // Waits at most limitMs for the guard named name (a name in the global
  // namespace, so that runs of every session meet). True when this run holds
  // it, also when a killed run left it abandoned.
  bool Take(const AnsiString& name, DWORD limitMs);
  // Lets the next run go; nothing when not held.
  void Release();

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};
