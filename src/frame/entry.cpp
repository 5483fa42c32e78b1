// The process entry: the frame around the update run, whose result is the
// exit code.
#include "frame/process.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLineTail, int showCommand);

int main() { return RunProcess(WinMain); }
