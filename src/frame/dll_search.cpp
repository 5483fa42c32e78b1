#include "frame/dll_search.h"

SetDefaultDllDirectoriesProc FindSetDefaultDllDirectories() {
  const FARPROC found = GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
  // Through void(*)(): the one function-pointer type GCC lets a cast go through unremarked.
  return reinterpret_cast<SetDefaultDllDirectoriesProc>(reinterpret_cast<void (*)()>(found));
}

void SearchSystemDirectoryOnly(SetDefaultDllDirectoriesProc setDefaultDllDirectories) {
  if (setDefaultDllDirectories != nullptr && setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE) return;
  SetDllDirectoryA("");
}
