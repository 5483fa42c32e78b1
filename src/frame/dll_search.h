// Where this process looks for the DLLs that it and USER32 load on demand.
#pragma once

#include "platform/win32.h"

using SetDefaultDllDirectoriesProc = BOOL(WINAPI*)(DWORD);

// KERNEL32's SetDefaultDllDirectories, or nullptr where the system lacks it
// (Windows 7 without its loader update).
SetDefaultDllDirectoriesProc FindSetDefaultDllDirectories();

// The program runs elevated from a share or a delivery folder, and its current
// directory holds the delivered configuration: a DLL of a system DLL's name
// left in either folder must not be loaded. From here on only the system
// directory is searched; without SetDefaultDllDirectories, taking the current
// directory out of the search is what can be done.
void SearchSystemDirectoryOnly(SetDefaultDllDirectoriesProc setDefaultDllDirectories);
