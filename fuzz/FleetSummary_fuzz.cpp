// The fleet summary over any file among fixed good ones: it never crashes,
// its text stays plain lines of its own layout, a line it reads is written
// back as the same outcome, and no file changes what the summary says of
// another file's machine.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "check/fleet.h"

namespace {

FleetFile Good(const std::string& machine, const std::string& verdict, const std::vector<std::string>& reasons) {
  Outcome outcome;
  outcome.computer = machine;
  outcome.account = "CORP\\" + machine;
  outcome.view = "64-bit";
  outcome.checkVersion = outcome.updaterVersion = "1.0.0.0";
  outcome.verdict = verdict;
  outcome.delivered = 4;
  outcome.installed = 3;
  outcome.reasons = reasons;
  return FleetFile{machine + ".json", OutcomeLine(outcome)};
}

// One file of each kind the summary names: a machine in each verdict, with
// notes, and a file it does not count.
const std::vector<FleetFile> kGoodFiles = {
    Good("WS-0001", "up-to-date", {"up-to-date"}),
    Good("WS-0002", "would-fail", {"tool-folder-missing", "lone-backup"}),
    Good("WS-0003", "not-applicable", {"not-zemo", "run-under-way"}),
    Good("WS-0004", "would-install", {"would-install", "work-file-left"}),
    Good("WS-0005", "would-fail", {"installed-read-only"}),
    FleetFile{"WS-0006.json", "{\"format\":1,"},
};

const char* const kHeadings[] = {
    "Would fail, machines per reason:", "Notes, machines per note:", "Not counted, files per cause:"};
const char* const kCountLabels[] = {"  up to date        ", "  would install     ", "  not applicable    ",
                                    "  would fail        ", "  not counted       "};

// Names as an admin reads them: in any case.
std::string Folded(std::string text) {
  for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// Where each good file's name stands in the text, as heading, list label and
// name, once per time it stands there; the checks of the layout on the way.
std::vector<std::string> SaidOfGoodFiles(const std::string& text, const std::string& input) {
  std::vector<std::string> said;
  Require(!text.empty() && text.back() == '\n', "the text ends with a line end", input);
  for (const char c : text) {
    Require(c == '\n' || (c >= 0x20 && c < 0x7F), "the text is printable ASCII lines", input);
  }
  std::istringstream lines(text);
  std::string line, heading, label;
  std::getline(lines, line);
  Require(StartsWith(line, "Updater check of the fleet: "), "the text starts with its title", input);
  while (std::getline(lines, line)) {
    Require(line.size() <= 120, "a line is at most 120 characters", input);
    if (std::find(std::begin(kHeadings), std::end(kHeadings), line) != std::end(kHeadings)) {
      heading = line;
      label.clear();
      continue;
    }
    if (heading.empty()) {
      Require(std::any_of(std::begin(kCountLabels), std::end(kCountLabels),
                          [&](const char* countLabel) { return StartsWith(line, countLabel); }),
              "a line before the lists is a count", input);
      continue;
    }
    std::string names;
    if (StartsWith(line, "    ")) {
      Require(!label.empty(), "a continuation follows a list", input);
      names = line.substr(4);
    } else {
      const std::size_t open = line.find(" (");
      const std::size_t colon = line.find("): ");
      Require(StartsWith(line, "  ") && line[2] != ' ' && open != std::string::npos && colon != std::string::npos &&
                  open < colon,
              "a line in a list section is a labelled list", input);
      label = line.substr(2, open - 2);
      names = line.substr(colon + 3);
    }
    std::size_t at = 0;
    while (at <= names.size()) {
      std::size_t end = names.find(", ", at);
      if (end == std::string::npos) end = names.size();
      std::string name = Folded(names.substr(at, end - at));
      if (!name.empty() && name.back() == ',') name.pop_back();
      for (const FleetFile& good : kGoodFiles) {
        const std::string file = Folded(good.name);
        if (name == file || name == file.substr(0, file.size() - 5)) {
          said.push_back(heading + " | " + label + " | " + name);
        }
      }
      at = end + 2;
    }
  }
  std::sort(said.begin(), said.end());
  return said;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Up to a NUL, if there is one, the file's name; the rest is its line. The
  // name starts with X, so that it is never a good file's machine: two files
  // for one machine change what is said of it, and must.
  const std::size_t nul = input.find('\0');
  FleetFile fuzzed{nul == std::string::npos ? "XFUZZ.json" : "X" + input.substr(0, nul),
                   nul == std::string::npos ? input : input.substr(nul + 1)};

  const ParsedOutcome parsed = ParseOutcomeLine(fuzzed.bytes);
  Require(parsed.outcome.has_value() == parsed.rejected.empty(), "a line is read or rejected with a cause", input);
  if (parsed.outcome) {
    const ParsedOutcome again = ParseOutcomeLine(OutcomeLine(*parsed.outcome));
    Require(again.outcome && *again.outcome == *parsed.outcome, "a line read is written back as the same outcome",
            input);
  }

  static const std::vector<std::string> kSaidWithout = SaidOfGoodFiles(FleetSummary(kGoodFiles), "");
  std::vector<FleetFile> files = kGoodFiles;
  files.insert(files.begin() + static_cast<std::ptrdiff_t>(size % (files.size() + 1)), fuzzed);
  Require(SaidOfGoodFiles(FleetSummary(files), input) == kSaidWithout,
          "a file does not change what is said of another file's machine", input);
  return 0;
}
