// The fleet bench's baseline: lists folder\*.json, opens every file and reads
// it once into one buffer, as the summary must at the least, and nothing
// else. The summary's time over a fleet's folder is held against this one's.
//   fleet_baseline.exe FOLDER    prints the files and bytes read
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 3;
  const std::wstring prefix = std::wstring(argv[1]) + L"\\";
  static char buffer[64 * 1024 + 1];
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((prefix + L"*.json").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 1;
  unsigned long files = 0;
  unsigned long long bytes = 0;
  do {
    HANDLE file = CreateFileW((prefix + found.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes += read;
    CloseHandle(file);
    ++files;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::printf("%lu files, %llu bytes\n", files, bytes);
  return 0;
}
