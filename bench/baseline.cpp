// The benchmark's baseline: only the Win32 calls that an update run cannot do
// without, in a straight line and with no class-library layer. Started the
// same way as Updater.exe, it is the limit that the program's time is held
// against: under Wine, loading USER32 and making the hidden window cost more
// than everything else, so an empty program would be no limit at all.
#include <windows.h>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

void ReadString(HKEY root, const char* key, const char* name, char* value, DWORD size) {
  value[0] = '\0';
  HKEY opened;
  DWORD disposition;
  if (RegCreateKeyExA(root, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &opened, &disposition) !=
      ERROR_SUCCESS) {
    return;
  }
  DWORD type;
  RegQueryValueExA(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(opened);
}

int ReadVersion(const char* path) {
  char text[2048];
  GetPrivateProfileStringA("VERSION", "VERSION", "", text, sizeof text, path);
  int value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
  return value;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "TApplication";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, "TApplication", "Baseline", WS_POPUP | WS_CAPTION, 0, 0, 0, 0, nullptr, nullptr,
                                instance, nullptr);

  char platform[256];
  ReadString(HKEY_LOCAL_MACHINE, "SOFTWARE\\VORDA\\", "Platform", platform, sizeof platform);
  CopyFileA(".\\data.vor", "C:\\data.ini", FALSE);
  SetFileAttributesA("C:\\data.ini", FILE_ATTRIBUTE_NORMAL);
  char tool[2048];
  ReadString(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\", "Firewall.exe", tool,
             sizeof tool);
  char directory[] = "?:\\APP\\FIREWALL\\";
  directory[0] = tool[0] == '"' ? tool[1] : tool[0];
  char installed[64], work[64], backup[64];
  lstrcpyA(installed, directory);
  lstrcatA(installed, "instfire.ini");
  lstrcpyA(work, directory);
  lstrcatA(work, "instfire.new");
  lstrcpyA(backup, directory);
  lstrcatA(backup, "instfire.bak");

  if (ReadVersion("C:\\data.ini") > ReadVersion(installed)) {
    // Whole or not at all: a flushed copy beside the configuration, put in its place.
    CopyFileA("C:\\data.ini", work, FALSE);
    HANDLE file = CreateFileA(work, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    FlushFileBuffers(file);
    CloseHandle(file);
    ReplaceFileA(installed, work, backup, 0, nullptr, nullptr);
    DeleteFileA(backup);
    DeleteFileA("C:\\data.ini");
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, tool, nullptr, nullptr, FALSE, 0, nullptr, directory, &startup, &process)) {
      WaitForSingleObject(process.hProcess, INFINITE);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  } else {
    DeleteFileA("C:\\data.ini");
  }
  DestroyWindow(window);
  return 0;
}
