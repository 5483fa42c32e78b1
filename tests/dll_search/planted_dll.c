/* Planted under a system DLL's name in the program's folder or the current
   directory: when any process loads it, it appends its own path to
   C:\planted-dll-record.txt. It exports nothing, so a caller looking for a
   function in it finds none and goes on as with the DLL missing. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    char path[MAX_PATH] = {0};
    DWORD length = GetModuleFileNameA(self, path, MAX_PATH - 2);
    path[length++] = '\r';
    path[length++] = '\n';
    HANDLE record = CreateFileA("C:\\planted-dll-record.txt", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (record != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(record, path, length, &written, NULL);
      CloseHandle(record);
    }
  }
  return TRUE;
}
