// A program for RunAndWait to start: it records how it was started, runs for
// a while and records that it ended, so a test can tell whether the start
// used the command line and directory it was given and whether the wait
// lasted until the end.
//   wait_helper --record=FILE [--sleep=MS] [--exit=N] [anything else]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Option(const char* commandLine, const char* name) {
  const char* found = std::strstr(commandLine, name);
  if (found == nullptr) return "";
  found += std::strlen(name);
  const char* end = found;
  while (*end != '\0' && *end != ' ') ++end;
  return std::string(found, end);
}

void Append(const std::string& path, const std::string& line) {
  if (FILE* file = std::fopen(path.c_str(), "ab")) {
    std::fputs((line + "\r\n").c_str(), file);
    std::fclose(file);
  }
}

}  // namespace

int main() {
  const char* commandLine = GetCommandLineA();
  const std::string record = Option(commandLine, "--record=");
  char directory[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, directory);
  Append(record, std::string("commandline=") + commandLine);
  Append(record, std::string("cwd=") + directory);
  Sleep(static_cast<DWORD>(std::atoi(Option(commandLine, "--sleep=").c_str())));
  Append(record, "ended");
  return std::atoi(Option(commandLine, "--exit=").c_str());
}
