// Imports what Updater.exe imports and does nothing else, so that what Wine
// loads into it is what Wine loads into any such program before the
// program's first instruction. Given a DLL name, it loads that DLL by name
// with the default search, as USER32 loads one on demand.
//   load_probe.exe [NAME]
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc > 1) return LoadLibraryA(argv[1]) != nullptr ? 0 : 1;
  // Never true: keeps USER32 and ADVAPI32 among the imports.
  if (argc < 0) {
    MessageBoxA(nullptr, "", "", MB_OK);
    RegCloseKey(HKEY_CURRENT_USER);
    std::abort();
  }
  return 0;
}
