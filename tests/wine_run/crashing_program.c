/* Crashes with a read of address zero, as a test program with a fault in it
   would: cmake/wine-run must end it at once and name the crash. */
#include <stdio.h>

int main(void) {
  volatile int* nowhere = 0;
  puts("reading address zero");
  fflush(stdout);
  return *nowhere;
}
