// Stands in for the firewall tool: records how it was started (its command
// line and working directory), whether it is the 32-bit or the 64-bit build,
// and when it ended, then exits. Its registered
// command line steers it: "--sleep=MS" keeps it running that long, times the
// system tests' UPDATER_TEST_TIME_SCALE that it inherits through the updater,
// so that on a slow machine it still runs longer than the updater takes to
// show a box; "--exit=N" is its exit code. The record goes to
// %FIREWALL_RECORD%, else C:\firewall-record.txt, one "key=value" a line,
// appended.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The positive number in UPDATER_TEST_TIME_SCALE, else 1.
static double TimeScale() {
  char text[32] = {};
  const DWORD length = GetEnvironmentVariableA("UPDATER_TEST_TIME_SCALE", text, sizeof text);
  const double scale = length > 0 && length < sizeof text ? std::atof(text) : 1.0;
  return scale > 0 ? scale : 1.0;
}

static long Option(const char* commandLine, const char* name, long fallback) {
  const char* found = std::strstr(commandLine, name);
  return found != nullptr ? std::strtol(found + std::strlen(name), nullptr, 10) : fallback;
}

int main() {
  const char* commandLine = GetCommandLineA();
  char directory[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof directory, directory);
  char recordPath[MAX_PATH] = "C:\\firewall-record.txt";
  GetEnvironmentVariableA("FIREWALL_RECORD", recordPath, sizeof recordPath);

  const long sleepMs = Option(commandLine, "--sleep=", 0);
  const long exitCode = Option(commandLine, "--exit=", 0);

  FILE* record = std::fopen(recordPath, "ab");
  if (record != nullptr) {
    // bits: whether the tool that ran was the 32-bit or the 64-bit build.
    std::fprintf(record, "commandline=%s\ncwd=%s\nbits=%u\nstarted=%lu\n", commandLine, directory,
                 static_cast<unsigned>(sizeof(void*) * 8), GetTickCount());
    std::fflush(record);
  }
  if (sleepMs > 0) Sleep(static_cast<DWORD>(sleepMs * TimeScale()));
  if (record != nullptr) {
    std::fprintf(record, "ended=%lu\n", GetTickCount());
    std::fclose(record);
  }
  return static_cast<int>(exitCode);
}
