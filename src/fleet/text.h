// The text of a file as the admins' own tools write it: the check's output
// redirected by cmd (the bytes and CRLF), Windows PowerShell 5.1's `>` and
// Out-File (UTF-16LE with a byte-order mark, CRLF), Out-File -Encoding UTF8
// (UTF-8 with a byte-order mark), Set-Content (the ANSI code page, which is
// ASCII for a line), a list exported from the directory the same ways.
// Portable: the standard library only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The file's text in UTF-8, its byte-order mark taken off: UTF-16LE or
// UTF-16BE after their marks, else the bytes as they are (UTF-8 with or
// without its mark, or ASCII). False, with the cause in the summary's words,
// for UTF-16 that is cut short or holds a lone surrogate. text is reused:
// its storage stays for the next file.
bool DecodeText(std::string_view bytes, std::string& text, std::string& cause);

// The lines that say something: split at LF, a CR before it taken off,
// lines of blanks only (space, tab) left out. A CR anywhere else stays in its
// line.
std::vector<std::string_view> LinesSayingSomething(std::string_view text);
