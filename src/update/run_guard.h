// The machine-wide guard of a run: every run on the workstation, whoever
// started it, stages through the one file C:\data.ini, so two runs at the
// same moment take turns from the staging copy to the staging delete.
#pragma once

#include "classlib/AnsiString.h"
#include "platform/handles.h"
#include "platform/win32.h"

// Held from construction, when taken, until destruction.
class RunGuard {
 public:
  // Waits at most limitMs for the guard named name (a name in the global
  // namespace, so that runs of every session meet). Taken also when a killed
  // run left it abandoned. Not taken when another run kept it past the
  // limit, or when it could be neither made nor opened.
  RunGuard(const AnsiString& name, DWORD limitMs);
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;
  // Lets the next run go.
  ~RunGuard();

  bool Taken() const { return static_cast<bool>(mutex_); }

 private:
  unique_handle mutex_;  // open only while this run holds the guard
};
