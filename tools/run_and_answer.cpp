// Starts a program by an exact command line and answers its message boxes as
// a user would: each box's caption and text are printed, then OK is pressed.
// Prints the program's exit code when it ends. For the demo and for driving
// the program by hand under Wine, where boxes block until someone answers.
//   run_and_answer.exe <command line of the program to start>
#include <windows.h>

#include <cstdio>

#include "frame/command_line.h"
#include "updater_driver.h"

int main() {
  // Everything after our own name, as it stands, is the command line to run.
  const char* commandLine = CommandLineTail(GetCommandLineA());
  if (*commandLine == '\0') {
    std::fprintf(stderr, "usage: run_and_answer.exe <command line>\n");
    return 2;
  }
  const RunOutcome outcome = RunUpdater("", commandLine, "", INFINITE);
  for (const Box& box : outcome.boxes) std::printf("box \"%s\": %s\n", box.caption.c_str(), box.text.c_str());
  if (!outcome.ended) {
    std::printf("could not start (error %lu): %s\n", outcome.startError, commandLine);
    return 2;
  }
  std::printf("exit code %lu\n", outcome.exitCode);
  return 0;
}
