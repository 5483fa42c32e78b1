// The class library's exception family and its text helpers.
#pragma once

#include <cstdint>
#include <new>

#include "classlib/AnsiString.h"

// Root of the class library's exceptions: the update run catches this family,
// and only this family, and shows it on the failure display.
class Exception {
 public:
  explicit Exception(AnsiString message) : Message(std::move(message)) {}
  virtual ~Exception() = default;
  AnsiString Message;
};

class EOutOfMemory : public Exception {
 public:
  using Exception::Exception;
};

class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

// The class library's French resource texts, in Windows-1252 bytes.
namespace ResourceText {
inline constexpr const char* OutOfMemory = "M\xE9moire insuffisante";
inline constexpr const char* RegistryDataType = "Type de donn\xE9"
                                                "es incorrect pour '%s'";
inline constexpr const char* RegistryReadFailed = "Echec \xE0 l'obtention des donn\xE9"
                                                  "es pour '%s'";
}  // namespace ResourceText

// Replaces the one %s of a resource text with the argument.
AnsiString FormatResource(const char* resourceText, const AnsiString& argument);

[[noreturn]] void OutOfMemoryError();

// Every allocation of the class library goes through here, so exhausted
// memory reaches the program as EOutOfMemory, which the run handles, not as
// the language's bad_alloc, which would end the process.
template <class Allocate>
decltype(auto) ClassLibraryAllocation(Allocate&& allocate) {
  try {
    return allocate();
  } catch (const std::bad_alloc&) {
    OutOfMemoryError();
  }
}

// The value of text when it is a valid decimal or hexadecimal integer of 32
// bits by the class library's rules, else fallback.
int32_t IntegerFromText(const AnsiString& text, int32_t fallback);
