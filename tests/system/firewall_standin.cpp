// Stands in for the firewall tool: records how it was started (its command
// line and working directory), whether it is the 32-bit or the 64-bit build,
// which of several runs started it, and when it ended, then exits. Its
// registered command line steers it: "--sleep=MS" keeps it running that
// long, times the system tests' UPDATER_TEST_TIME_SCALE that it inherits
// through the updater, so that on a slow machine it still runs longer than
// the updater takes to show a box; "--until=NAME" ends that sleep as soon as
// the named event is set, so that a test keeps the tool running exactly as
// long as it needs; "--exit=N" is its exit code. The record goes to
// %FIREWALL_RECORD%, else C:\firewall-record.txt, one "key=value" a line,
// appended.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "time_scale.h"

static long Option(const char* commandLine, const char* name, long fallback) {
  const char* found = std::strstr(commandLine, name);
  return found != nullptr ? std::strtol(found + std::strlen(name), nullptr, 10) : fallback;
}

// The word after name, up to the next blank; empty when name is not there.
static std::string Word(const char* commandLine, const char* name) {
  const char* found = std::strstr(commandLine, name);
  if (found == nullptr) return "";
  found += std::strlen(name);
  return std::string(found, std::strcspn(found, " \t"));
}

int main() {
  const char* commandLine = GetCommandLineA();
  char directory[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof directory, directory);
  char recordPath[MAX_PATH] = "C:\\firewall-record.txt";
  GetEnvironmentVariableA("FIREWALL_RECORD", recordPath, sizeof recordPath);
  // Set by the test driver for each of several runs started together.
  char run[16] = "";
  GetEnvironmentVariableA("UPDATER_TEST_RUN", run, sizeof run);

  const long sleepMs = Option(commandLine, "--sleep=", 0);
  const long exitCode = Option(commandLine, "--exit=", 0);
  const std::string until = Word(commandLine, "--until=");

  FILE* record = std::fopen(recordPath, "ab");
  if (record != nullptr) {
    // bits: whether the tool that ran was the 32-bit or the 64-bit build.
    std::fprintf(record, "commandline=%s\ncwd=%s\nbits=%u\n", commandLine, directory,
                 static_cast<unsigned>(sizeof(void*) * 8));
    if (run[0] != '\0') std::fprintf(record, "run=%s\n", run);
    std::fprintf(record, "started=%lu\n", GetTickCount());
    std::fflush(record);
  }
  if (sleepMs > 0) {
    const DWORD scaled = ScaledMs(static_cast<DWORD>(sleepMs));
    const HANDLE event = until.empty() ? nullptr : CreateEventA(nullptr, TRUE, FALSE, until.c_str());
    if (event != nullptr) {
      WaitForSingleObject(event, scaled);
      CloseHandle(event);
    } else {
      Sleep(scaled);
    }
  }
  if (record != nullptr) {
    std::fprintf(record, "ended=%lu\n", GetTickCount());
    std::fclose(record);
  }
  return static_cast<int>(exitCode);
}
