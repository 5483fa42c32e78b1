/*
 * Shows one text in a message box, blocking the run meanwhile.
 */
#include "update/notices.h"

#include "platform/win32.h"
#include "update/literals.h"

void ShowInformation(const AnsiString& text) {
  MessageBoxA(nullptr, text.c_str(), Literal::NoticeCaption, MB_OK | MB_ICONINFORMATION);
}
