// Runs the real Updater.exe from inside the Wine prefix and plays the user:
// every message box the process shows is read (caption, text, owner, when it
// appeared) and closed with OK, in the order the boxes appear.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct Box {
  std::string caption;
  std::string text;
  DWORD shownAt = 0;  // GetTickCount when the box was first seen
  bool ownerless = false;
  // The failure display belongs to the application's hidden window.
  bool ownedByHiddenWindowOfProcess = false;
};

struct Outcome {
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
std::string Unfinished(const Outcome& outcome);

// Every wait of the system tests, in one place, multiplied by the positive
// number in UPDATER_TEST_TIME_SCALE (default 1): a slower machine, such as
// an emulated PC, scales them all at once instead of editing each.
DWORD ScaledMs(DWORD ms);
// ScaledMs with the scale given as text: ms times a positive decimal number
// (rounded; at most INFINITE - 1), ms itself for anything else.
DWORD ScaledMsBy(DWORD ms, const char* scale);
constexpr DWORD kRunLimitMs = 20000;  // one whole run of Updater.exe
constexpr DWORD kKillWaitMs = 5000;   // for a process killed at its limit to go
constexpr DWORD kSettleMs = 5000;     // for the files of a program that just ended to be let go

// Starts `executable` with exactly `commandLine` (the program name part
// included, as the caller wrote it) in `currentDirectory`, answers its boxes,
// and waits at most `limitMs` for it to end (INFINITE: for as long as it runs). An empty `executable` leaves the
// program to the command line's first token; an empty `currentDirectory`
// keeps the caller's.
Outcome RunUpdater(const std::string& executable, const std::string& commandLine, const std::string& currentDirectory,
                   DWORD limitMs = ScaledMs(kRunLimitMs));

// COUNT copies of `executable`, with the same command line and current
// directory, held at their first instruction and then let go at once; their
// boxes answered as they come, all awaited together within `limitMs`.
std::vector<Outcome> RunUpdatersTogether(int count, const std::string& executable, const std::string& commandLine,
                                         const std::string& currentDirectory, DWORD limitMs = ScaledMs(kRunLimitMs));

// The build tree's path (/work/...) as Wine's drive Z: sees it.
std::string WindowsPathOf(const std::string& unixPath);
