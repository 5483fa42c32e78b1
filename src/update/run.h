// The update run: one pass from the platform test to the relaunch of the
// firewall tool.
#pragma once

#include "classlib/AnsiString.h"

// The whole run, the tail's own copy included; a failure of the class
// library's family ends it in the application's failure display. Result 0 on
// every path, a handled failure included.
int RunUpdate(const char* commandLineTail);

// Quiet mode: the whole tail, upper-cased by the system's ANSI rules, is SILENT.
bool IsQuietMode(const AnsiString& commandLineTail);

// The tool directory from the tool's registered command line: its drive letter,
// then ":\APP\FIREWALL\". A quoted command line takes the letter after the mark.
AnsiString ToolDirectoryFor(const AnsiString& toolCommandLine);
