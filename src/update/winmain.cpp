// The entry of the update run, as the process frame calls it.
#include "platform/win32.h"
#include "update/run.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLineTail, int) { return RunUpdate(commandLineTail); }
