// CommandLineTail against a second reading of the tail rules, and the tail of
// any text behind the usual forms of the program name.
#include <cstdint>
#include <cstring>
#include <string>

#include "check.h"
#include "frame/command_line.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where the tail starts, found by searching rather than stepping.
std::size_t ReferenceTailOffset(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos) return line.size();
  std::size_t nameEnd;
  if (line[i] == '"') {
    nameEnd = line.find_first_of("\"\t", i + 1);
    if (nameEnd != std::string::npos && line[nameEnd] == '"') ++nameEnd;
  } else {
    nameEnd = line.find_first_of(" \t", i);
  }
  if (nameEnd == std::string::npos) return line.size();
  const std::size_t tail = line.find_first_not_of(" \t", nameEnd);
  return tail == std::string::npos ? line.size() : tail;
}

void RequireTail(const std::string& commandLine, const std::string& expected, const char* property) {
  Require(std::string(CommandLineTail(commandLine.c_str())) == expected, property, commandLine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // A process command line is a C string: it ends at the first NUL.
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string line = input.substr(0, input.find('\0'));

  const char* begin = line.c_str();
  const char* tail = CommandLineTail(begin);
  Require(tail >= begin && tail <= begin + line.size(), "the tail is a view into the command line", line);
  const auto offset = static_cast<std::size_t>(tail - begin);
  Require(std::strcmp(tail, begin + offset) == 0 && std::strlen(tail) == line.size() - offset,
          "the tail is a suffix of the command line", line);
  Require(offset == ReferenceTailOffset(line), "the tail starts where the rules say", line);
  Require(*tail == '\0' || !IsBlank(*tail), "the tail starts after the blanks", line);

  // Behind a program name, the text itself is the tail once its own leading
  // blanks are gone.
  const std::size_t start = line.find_first_not_of(" \t");
  const std::string words = start == std::string::npos ? std::string() : line.substr(start);
  RequireTail("C:\\Tools\\Updater.exe " + words, words, "the tail after a plain program name");
  RequireTail(" \tUpdater.exe\t" + words, words, "the tail after blanks, a name and a tab");
  RequireTail("\"C:\\Program Files\\Updater.exe\"" + words, words, "the tail after a quoted program name");
  RequireTail("\"C:\\Program Files\\Updater.exe\"   " + words, words, "the tail after a quoted name and blanks");
  return 0;
}
