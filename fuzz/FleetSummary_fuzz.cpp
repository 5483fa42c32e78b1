// The fleet summary over any file among fixed good ones: it never crashes,
// its text stays lines of UTF-8 of its own layout, a line it reads is written
// back as the same outcome, and no file changes what the summary says of
// another file's machine.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "fleet/json.h"
#include "fleet/summary.h"

namespace {

struct File {
  std::string name, bytes, owner;
};

File Good(const std::string& machine, const std::string& verdict, const std::vector<std::string>& reasons) {
  Outcome outcome;
  outcome.computer = machine;
  outcome.account = "CORP\\" + machine;
  outcome.view = "64-bit";
  outcome.checkVersion = outcome.updaterVersion = "1.0.0.0";
  outcome.verdict = verdict;
  outcome.delivered = 4;
  outcome.installed = 3;
  outcome.reasons = reasons;
  outcome.written = "2027-01-03T08:15:00Z";
  return File{machine + ".json", OutcomeLine(outcome), outcome.account};
}

// One file of each kind the summary names: a machine in each verdict, with
// notes, and a file it does not count.
const std::vector<File> kGoodFiles = {
    Good("WS-0001", "up-to-date", {"up-to-date"}),
    Good("WS-0002", "would-fail", {"tool-folder-missing", "lone-backup"}),
    Good("WS-0003", "not-applicable", {"not-zemo", "run-under-way"}),
    Good("WS-0004", "would-install", {"would-install", "work-file-left"}),
    Good("WS-0005", "would-fail", {"installed-read-only"}),
    File{"WS-0006.json", "{\"format\":1,", "CORP\\WS-0006"},
};

const char* const kHeadings[] = {"Machines per reason:",
                                 "Notes, machines per note:",
                                 "Runs, machines per what the run did:",
                                 "Age of the lines, from when each was written:",
                                 "Stamps, machines per delivered and installed stamp:",
                                 "Versions, machines per check and updater version:",
                                 "Not counted, files per cause:"};
const char* const kCountLabels[] = {"  up to date        ", "  would install     ", "  not applicable    ",
                                    "  would fail        ", "  not counted       "};

// Names as an admin reads them: in any case (the Win32 side folds beyond
// A-Z, which these names do not need).
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return folded;
}

// UTF-8 with no character that breaks a line: no control but the line end.
bool IsLinesOfUtf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length;
    const uint32_t point = NextCodePoint(text, at, length);
    if ((point == kReplacementCharacter && length == 1) || (point < 0x20 && point != '\n') ||
        (point >= 0x7F && point <= 0x9F) || point == 0x2028 || point == 0x2029 ||
        (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069)) {
      return false;
    }
    at += length;
  }
  return true;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// Where each good file's name stands in the text, as heading, list label and
// name, once per time it stands there; the checks of the layout on the way.
std::vector<std::string> SaidOfGoodFiles(const std::string& text, const std::string& input) {
  std::vector<std::string> said;
  Require(!text.empty() && text.back() == '\n', "the text ends with a line end", input);
  Require(IsLinesOfUtf8(text), "the text is lines of UTF-8 with no control character", input);
  std::istringstream lines(text);
  std::string line, heading, label;
  std::getline(lines, line);
  Require(StartsWith(line, "Updater check of the fleet: "), "the text starts with its title", input);
  while (std::getline(lines, line)) {
    Require(line.size() <= 120, "a line is at most 120 bytes", input);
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
      // "  label (N): names", or "  label (N)" for a count alone.
      const std::size_t open = line.rfind(" (", line.find("): "));
      const std::size_t close = line.find(')', open == std::string::npos ? 0 : open);
      Require(StartsWith(line, "  ") && line[2] != ' ' && open != std::string::npos && close != std::string::npos &&
                  (close + 1 == line.size() || line.compare(close, 3, "): ") == 0 || line.compare(close, 2, "):") == 0),
              "a line in a list section is a labelled list or count", input);
      label = line.substr(2, open - 2);
      names = close + 3 <= line.size() ? line.substr(close + 3) : "";
    }
    std::size_t at = 0;
    while (at <= names.size()) {
      std::size_t end = names.find(", ", at);
      if (end == std::string::npos) end = names.size();
      std::string name = Folded(names.substr(at, end - at));
      if (!name.empty() && name.back() == ',') name.pop_back();
      for (const File& good : kGoodFiles) {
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

// The summary of these files, a day after the good ones were written.
std::string Summary(const std::vector<File>& files) {
  FleetTally tally(Folded, FleetOptions{std::nullopt, 1799064000});
  for (const File& file : files) {
    FleetFile listed;
    listed.name = file.name;
    listed.bytes = file.bytes;
    listed.owner = file.owner;
    tally.Add(listed);
  }
  tally.Finish();
  return FleetSummaryText(tally);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Up to a NUL, if there is one, the file's name; the rest is its line. The
  // name starts with X, so that it is never a good file's machine: two files
  // for one machine change what is said of it, and must.
  const std::size_t nul = input.find('\0');
  const File fuzzed{nul == std::string::npos ? "XFUZZ.json" : "X" + input.substr(0, nul),
                    nul == std::string::npos ? input : input.substr(nul + 1), "CORP\\XFUZZ"};

  const ParsedOutcome parsed = ParseOutcomeLine(fuzzed.bytes);
  Require(parsed.outcome.has_value() == parsed.rejected.empty(), "a line is read or rejected with a cause", input);
  if (parsed.outcome) {
    const ParsedOutcome again = ParseOutcomeLine(OutcomeLine(*parsed.outcome));
    Require(again.outcome && *again.outcome == *parsed.outcome, "a line read is written back as the same outcome",
            input);
  }

  static const std::vector<std::string> kSaidWithout = SaidOfGoodFiles(Summary(kGoodFiles), "");
  std::vector<File> files = kGoodFiles;
  files.insert(files.begin() + static_cast<std::ptrdiff_t>(size % (files.size() + 1)), fuzzed);
  Require(SaidOfGoodFiles(Summary(files), input) == kSaidWithout,
          "a file does not change what is said of another file's machine", input);
  return 0;
}
