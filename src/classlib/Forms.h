// The class library's application object: the application title and the
// hidden application window that owns the failure display. The program shows
// no window of its own; this one is never made visible.
#pragma once

#include "classlib/AnsiString.h"
#include "classlib/SysUtils.h"
#include "platform/win32.h"

class TApplication {
 public:
  explicit TApplication(HINSTANCE instance);
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  ~TApplication();

  HWND Handle() const { return handle_; }
  const AnsiString& Title() const { return title_; }
  // The failure display: the exception's message, with the full stop rule,
  // in a stop box owned by the application window and captioned with the
  // title read back from that window. Returns once the user has dismissed it.
  void ShowException(const Exception& exception) const;

 private:
  AnsiString title_;
  HWND handle_ = nullptr;
};

// The one application object, made before the update run and destroyed after it.
extern TApplication* Application;

// The application title from the executable's full path, already converted to
// ANSI: the name after the last backslash, cut at its first full stop, every
// character after the first lower-cased (CharLowerA).
AnsiString ApplicationTitleFromPath(const AnsiString& path);

// The failure display's text: a message whose last character sorts after the
// full stop (code above 0x2E) gains one.
AnsiString FailureText(const AnsiString& message);
