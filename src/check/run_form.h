// UpdaterCheck.exe /run: the check, Updater.exe SILENT from the delivery
// folder, the check again, and one line of what that run did. The line is
// written whatever the run does: a run whose restarted firewall tool keeps
// running, or whose failure box nobody answers, never ends on its own, so the
// check watches it for a bounded time, judges from what it sees (the
// installed stamp, the run's end, its box, the tool it started) and leaves it
// running where it waits.
#pragma once

#include <string>

#include "check/check.h"

// What was seen of the started run by the end of the watch.
enum class RunSeen {
  NotStarted,    // CreateProcessA refused it
  Ended,         // it ended within the wait
  ToolStarted,   // it started a program (the firewall tool) and waits for it
  BoxShown,      // a box of its process is on the screen
  StillRunning,  // none of these within the wait (another run's guard holds it)
};

struct WatchedRun {
  RunSeen seen = RunSeen::NotStarted;
  std::string refused;  // for NotStarted: why, in the system's words
};

// Starts "<folder>\Updater.exe SILENT" by its full path, in the delivery
// folder, and watches it for at most waitSeconds.
WatchedRun StartAndWatchRun(const std::string& deliveryFolder, unsigned waitSeconds);

// The line's "run": what the run did, from the checks before and after it.
std::string WhatTheRunDid(const CheckResult& before, const CheckResult& after, const WatchedRun& watched);
