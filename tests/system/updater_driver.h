// Runs the real Updater.exe from inside the Wine prefix and plays the user:
// every message box the process shows is read (caption, text, owner, when it
// appeared) and closed with OK, in the order the boxes appear.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "time_scale.h"

struct Box {
  std::string caption;
  std::string text;
  DWORD shownAt = 0;  // GetTickCount when the box was first seen
  bool ownerless = false;
  // The failure display belongs to the application's hidden window.
  bool ownedByHiddenWindowOfProcess = false;
};

struct RunOutcome {
  // CreateProcessA's error when the program could not be started at all.
  DWORD startError = ERROR_SUCCESS;
  bool ended = false;   // false: not started, or killed at the time limit
  DWORD limitMs = 0;    // the limit it was given
  DWORD elapsedMs = 0;  // from the start to the end, the kill or the failed start
  DWORD exitCode = STILL_ACTIVE;
  std::vector<Box> boxes;
};

// Why a run has nothing to check, for the failure message: a failed start
// with its error code, or the time limit reached; empty when it ended.
std::string Unfinished(const RunOutcome& outcome);

// Every limit of the system tests goes through ScaledMs (time_scale.h): a
// slower machine, such as an emulated PC, scales them all at once.
constexpr DWORD kRunLimitMs = 20000;  // one whole run of Updater.exe
constexpr DWORD kKillWaitMs = 5000;   // for a process killed at its limit to go
constexpr DWORD kSettleMs = 5000;     // for the files of a program that just ended to be let go

// Starts `executable` with exactly `commandLine` (the program name part
// included, as the caller wrote it) in `currentDirectory`, answers its boxes
// with `answer` (OK, as a user does; the box check's own test answers with
// Cancel), and waits at most `limitMs` for it to end (INFINITE: for as long
// as it runs). An empty `executable` leaves the program to the command line's
// first token; an empty `currentDirectory` keeps the caller's.
RunOutcome RunUpdater(const std::string& executable, const std::string& commandLine,
                      const std::string& currentDirectory, DWORD limitMs = ScaledMs(kRunLimitMs), int answer = IDOK);

// One of several runs: its own current directory, and its number, which it
// carries in its environment as UPDATER_TEST_RUN (1, 2, ...) and which the
// stand-in firewall tool it starts writes to its record.
struct TogetherRun {
  std::string currentDirectory;
};

// The runs of `executable`, with the same command line, held at their first
// instruction and then let go at once; their boxes answered as they come,
// all awaited together within `limitMs`.
std::vector<RunOutcome> RunUpdatersTogether(const std::vector<TogetherRun>& runs, const std::string& executable,
                                            const std::string& commandLine, DWORD limitMs = ScaledMs(kRunLimitMs));

// The build tree's path (/work/...) as Wine's drive Z: sees it.
std::string WindowsPathOf(const std::string& unixPath);
