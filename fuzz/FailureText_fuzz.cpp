// The failure text's full-stop rule over any message: a full stop is added
// once, and only after a last character above it.
#include <cstdint>
#include <string>

#include "check.h"
#include "classlib/Forms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string message(reinterpret_cast<const char*>(data), size);
  const std::string text = FailureText(AnsiString(message.data(), message.size())).str();

  const bool gainsFullStop = size > 0 && data[size - 1] > 0x2E;
  Require(text == (gainsFullStop ? message + "." : message), "a full stop only after a character above it", message);
  Require(FailureText(AnsiString(text.data(), text.size())).str() == text, "a failure text gains no second full stop",
          message);
  return 0;
}
