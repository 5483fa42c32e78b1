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
  bool ended = false;  // false: killed at the time limit
  DWORD exitCode = STILL_ACTIVE;
  std::vector<Box> boxes;
};

// Starts `executable` with exactly `commandLine` (the program name part
// included, as the caller wrote it) in `currentDirectory`, answers its boxes,
// and waits at most `limitMs` for it to end. An empty `executable` leaves the
// program to the command line's first token; an empty `currentDirectory`
// keeps the caller's.
Outcome RunUpdater(const std::string& executable, const std::string& commandLine, const std::string& currentDirectory,
                   DWORD limitMs = 20000);

// The build tree's path (/work/...) as Wine's drive Z: sees it.
std::string WindowsPathOf(const std::string& unixPath);
