// UpdaterCheck.exe: the workstation check from a console, for admins and
// deployment tools.
//   UpdaterCheck.exe [DELIVERY_FOLDER]          the report and a verdict; exit code 0, 1 or 2
//   UpdaterCheck.exe /detect [DELIVERY_FOLDER]  one line and exit code 0 when up to date; else nothing, 0
//   UpdaterCheck.exe /stamp FILE...             the version stamp a run reads from each file
#include <cstdio>
#include <string>

#include "check/check.h"
#include "frame/dll_search.h"
#include "platform/win32.h"
#include "update/version_stamps.h"

namespace {

bool IsSwitch(const char* argument, const char* name) { return lstrcmpiA(argument, name) == 0; }

// The profile lookup takes a bare file name for one in the Windows folder:
// the check reads what the admin named, from the current directory.
std::string FullPath(const char* path) {
  char full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
  return length > 0 && length < sizeof full ? std::string(full, length) : std::string(path);
}

void Print(const std::string& line) { std::printf("%s\n", line.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  // Started from a share or the delivery folder, like the updater: a DLL of
  // a system DLL's name there is never loaded.
  SearchSystemDirectoryOnly(FindSetDefaultDllDirectories());

  if (argc > 1 && IsSwitch(argv[1], "/stamp")) {
    for (int i = 2; i < argc; ++i) {
      Print(std::string(argv[i]) + ": " + std::to_string(ReadVersionStamp(AnsiString(FullPath(argv[i])))));
    }
    return 0;
  }
  const bool detect = argc > 1 && IsSwitch(argv[1], "/detect");
  const int folderAt = detect ? 2 : 1;
  std::string folder = FullPath(argc > folderAt ? argv[folderAt] : ".");
  // The report joins names with a backslash: "C:\" becomes "C:".
  if (folder.size() >= 3 && folder.back() == '\\') folder.pop_back();

  const CheckResult result = CheckWorkstation(AnsiString(folder), [detect](const std::string& line) {
    if (!detect) Print(line);
  });
  if (!detect) return static_cast<int>(result.verdict);
  if (result.verdict == Verdict::UpToDate) {
    Print("up to date: delivered " + std::to_string(result.delivered) + ", installed " +
          std::to_string(result.installed));
  }
  std::fflush(stdout);
  return 0;
}
