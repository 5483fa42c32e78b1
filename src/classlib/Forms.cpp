/*
 * Derives the application title from the executable's path, gives it to a window that is never
 * shown, and reads it back from there as the caption when a failure is displayed. The constructor
 * registers the window class before creating the window, which the destructor destroys.
 */
#include "classlib/Forms.h"

#include <cstring>

TApplication* Application = nullptr;

namespace {

constexpr const char* kWindowClass = "TApplication";
constexpr DWORD kMaxPath = 255;

LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

AnsiString ExecutableTitle(HINSTANCE instance) {
  char path[kMaxPath + 1] = {};
  GetModuleFileNameA(instance, path, sizeof path);
  OemToCharA(path, path);
  return ApplicationTitleFromPath(path);
}

}  // namespace

// For C:\Tools\SETUP.V2.EXE the name is SETUP.V2.EXE, the cut at the first full stop leaves SETUP,
// and the title is Setup. A path without a backslash is taken whole.
AnsiString ApplicationTitleFromPath(const AnsiString& path) {
  const std::string& text = path.str();
  const std::size_t slash = text.rfind('\\');
  std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  AnsiString title(std::move(name));
  if (title.Length() > 1) CharLowerA(title.data() + 1);
  return title;
}

AnsiString FailureText(const AnsiString& message) {
  // AnsiString counts from 1, so the index Length() is the last character. The unsigned cast keeps
  // accented letters, 0x80 and up, above the full stop.
  if (message.Length() > 0 && static_cast<unsigned char>(message[message.Length()]) > '.') return message + ".";
  return message;
}

TApplication::TApplication(HINSTANCE instance) : title_(ExecutableTitle(instance)) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = ApplicationWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kWindowClass;
  RegisterClassA(&windowClass);
  // Created without WS_VISIBLE and never shown: it only owns the failure display.
  handle_ = CreateWindowExA(0, kWindowClass, title_.c_str(),
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr,
                            nullptr, instance, nullptr);
}

TApplication::~TApplication() {
  if (handle_ != nullptr) DestroyWindow(handle_);
}

void TApplication::ShowException(const Exception& exception) const {
  char caption[kMaxPath + 1] = {};
  GetWindowTextA(handle_, caption, sizeof caption);
  const AnsiString text = FailureText(exception.Message);
  MessageBoxA(handle_, text.c_str(), caption, MB_OK | MB_ICONERROR);
}
