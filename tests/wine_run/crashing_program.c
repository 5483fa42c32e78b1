/* A test program as cmake/wine-run meets it. Without arguments it crashes
   with a read of address zero, as a test program with a fault in it would:
   wine-run must end it at once and name the crash. "talk SECONDS" prints a
   line a second for that long and ends well, as a long suite of short cases
   does; "hang" prints one line and then nothing, forever, as a case that
   hangs. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "talk") == 0) {
    for (int second = atoi(argv[2]); second > 0; --second) {
      printf("[ RUN      ] still going, %d s to go\n", second);
      fflush(stdout);
      Sleep(1000);
    }
    return 0;
  }
  if (argc == 2 && strcmp(argv[1], "hang") == 0) {
    puts("[ RUN      ] waiting for nothing");
    fflush(stdout);
    Sleep(INFINITE);
  }
  volatile int* nowhere = 0;
  puts("reading address zero");
  fflush(stdout);
  return *nowhere;
}
