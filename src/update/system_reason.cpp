#include "update/system_reason.h"

#include <string>

AnsiString SystemReason(DWORD error) {
  char text[512] = {};
  // Language 0: the thread's, then the user's, then the system's language,
  // as Windows' own boxes choose it.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) --length;
  if (length == 0) return AnsiString("error " + std::to_string(error));
  return AnsiString(std::string(text, length));
}

AnsiString WithSystemReason(const AnsiString& sentence, DWORD error) { return sentence + ": " + SystemReason(error); }
