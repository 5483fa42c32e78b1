/*
 * Finds where the arguments start: for "C:\My Tools\a.exe" /x the returned pointer stands at /x,
 * inside the caller's own string.
 */
#include "frame/command_line.h"

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* CommandLineTail(const char* commandLine) {
  const char* p = commandLine;
  while (IsBlank(*p)) ++p;
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"' && *p != '\t') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && !IsBlank(*p)) ++p;
  }
  while (IsBlank(*p)) ++p;
  return p;
}
