// The process frame around the update run: from the process's first statement
// to its exit code. The entry hands it the run's WinMain.
#pragma once

#include "platform/win32.h"

using WinMainProc = int(WINAPI*)(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLineTail,
                                 int showCommand);

// Restricts the DLL search before anything else, makes the application
// object, calls winMain once with the command-line tail and the show command,
// and returns its result as the exit code. A failure outside the class
// library's exception family that leaves winMain never returns here: the run
// time's box, captioned with the executable's file name, then the end at
// once with exit code 3 and no exit procedures.
int RunProcess(WinMainProc winMain);
