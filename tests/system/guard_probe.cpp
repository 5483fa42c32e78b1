// The run guard seen from another process, as a second run or a stranger
// sees it, for the shell rows that drive the real Updater.exe:
//   guard_probe.exe probe NAME   opens the mutex NAME, without taking it:
//                                prints "held" (exit 0) when some process
//                                holds it, "free" (1) when nobody does,
//                                "missing" (2) when there is no such object
//   guard_probe.exe hold NAME EVENT
//                                takes NAME, prints "held" once it has it,
//                                and keeps it until the event EVENT is set
//                                (at most ten minutes, times the tests' time
//                                scale); then ends without letting it go, as
//                                a killed run does
//   guard_probe.exe signal NAME  sets the event NAME (what the stand-in
//                                firewall tool's --until= waits for)
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "time_scale.h"

namespace {

int Probe(const char* name) {
  const HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name);
  if (mutex == nullptr) {
    std::printf("missing (error %lu)\n", GetLastError());
    return 2;
  }
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited == WAIT_TIMEOUT) {
    std::printf("held\n");
    return 0;
  }
  // Taken for a moment: let it go at once.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(mutex);
  std::printf("free\n");
  return 1;
}

int Hold(const char* name, const char* until) {
  const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, until);
  const HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  if (mutex == nullptr || event == nullptr) {
    std::printf("not made (error %lu)\n", GetLastError());
    return 2;
  }
  const DWORD waited = WaitForSingleObject(mutex, INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return 2;
  std::printf("held\n");
  std::fflush(stdout);
  WaitForSingleObject(event, ScaledMs(600000));
  return 0;
}

int Signal(const char* name) {
  const HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
  if (event == nullptr || !SetEvent(event)) {
    std::printf("no event %s (error %lu)\n", name, GetLastError());
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "probe") == 0) return Probe(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "hold") == 0) return Hold(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "signal") == 0) return Signal(argv[2]);
  std::fprintf(stderr, "usage: guard_probe.exe probe NAME | hold NAME EVENT | signal NAME\n");
  return 3;
}
