// The fleet summary: the outcome lines that the workstations leave in a
// share folder, one file <COMPUTERNAME>.json per machine, added up for the
// admins. Every line is untrusted input: a machine may write its own file
// only, but may write anything into it. The counting (FleetTally) is apart
// from its wording (FleetSummaryText) and the export (FleetCsv); both are
// portable. The folder's listing and reading are Windows' (fleet/folder.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/outcome.h"

// Longer lines are not read: no check writes one.
constexpr std::size_t kFleetLineLimit = std::size_t{64} * 1024;

// A name's key as Windows compares names: case folded as the file system
// folds it (not A-Z only). The Win32 side gives it; UTF-8 both ways.
using NameFold = std::function<std::string(std::string_view)>;

// One file of the folder, as it was listed and read.
struct FleetFile {
  std::string_view name;   // the file's name, NAME.json, in UTF-8
  std::string_view bytes;  // what was read of it, at most kFleetLineLimit bytes
  // DOMAIN\name of the file's owner (its SID when the name is not known);
  // empty when it could not be read.
  std::string_view owner;
  bool folder = false;  // a folder of a line's name
  bool cut = false;     // longer than kFleetLineLimit: the rest was not read
  bool unread = false;  // could not be opened or read: no rights, or its machine writing it now
};

struct FleetOptions {
  std::optional<int> staleDays;  // a line older than this is to act on
  int64_t now = 0;               // the summary's clock, seconds since 1970 UTC
};

// What the summary keeps of each file: a small record, whatever the file held.
struct FleetEntry {
  std::string file;     // its name
  std::string machine;  // the name without .json; empty for a file not so named
  std::string key;      // the machine's name folded
  std::string cause;    // why it is not counted; empty for a counted line
  // For a counted line: indexes into the verdicts, kRunOutcomes (0 for the
  // check alone, else 1 + index) and kReasonCodes, and the pools' strings.
  uint8_t verdict = 0, run = 0;
  std::string reasons;  // a byte per reason, its index in kReasonCodes
  std::optional<int32_t> delivered, installed;
  std::optional<int64_t> written;
  // In FleetTally::Text(): a fleet's files have few owners and versions.
  uint32_t owner = 0, account = 0, checkVersion = 0, updaterVersion = 0;
};

// The verdicts a line may give, in the summary's order.
extern const char* const kFleetVerdicts[4];

class FleetTally {
 public:
  FleetTally(NameFold fold, FleetOptions options);

  // The machines expected, from a list's bytes (a name a line, in any of the
  // encodings of fleet/text.h); false, with the cause, when it cannot be decoded.
  bool Expect(std::string_view listBytes, std::string& cause);
  // A file of the folder, in any order; its bytes need not outlive the call.
  void Add(const FleetFile& file);
  // After the last file: two files for one machine, the order, what is missing.
  void Finish();

  const std::vector<FleetEntry>& Entries() const { return entries_; }  // by machine, then file
  const std::string& Text(uint32_t index) const { return texts_[index]; }
  const FleetOptions& Options() const { return options_; }
  bool Expecting() const { return expecting_; }
  // The expected names with no file, as the list has them, in order.
  const std::vector<std::string>& Missing() const { return missing_; }
  bool OnTheList(const FleetEntry& entry) const;
  // Whole days since the line was written; none when it does not say.
  std::optional<int64_t> AgeInDays(const FleetEntry& entry) const;
  bool Stale(const FleetEntry& entry) const;
  // Something to act on: a machine that would install or fail, a run that
  // failed, was not started or did not restart the tool, a stale line, an
  // expected machine with no file, a file not counted.
  bool ActOn() const;

 private:
  uint32_t Intern(std::string_view text);
  // A pooled text folded, once for each text.
  const std::string& Folded(uint32_t index);

  NameFold fold_;
  FleetOptions options_;
  std::vector<FleetEntry> entries_;
  std::vector<std::string> texts_, foldedTexts_;
  std::map<std::string, uint32_t, std::less<>> textIndex_;
  std::string decoded_;  // the decoding's storage, reused from file to file
  bool expecting_ = false;
  std::map<std::string, std::string> expected_;  // key to the name as listed
  std::vector<std::string> missing_;
};

// The summary as lines of UTF-8, each ending with a line end: the machines
// per verdict and reason, notes, runs, the lines' age, stamps and versions,
// the machines expected, and the files not counted per cause. A machine is
// named by its file, whatever its line says; a name is shown as it is,
// escaped only where a byte could break its line or its list.
std::string FleetSummaryText(const FleetTally& tally);

// The export: a header and a row per file (the machine, verdict, run,
// reasons, stamps, versions, account, owner, when written; a file not
// counted with its cause), RFC 4180 with CRLF, UTF-8 with a byte-order mark
// for spreadsheets; a field a spreadsheet would take as a formula starts
// with an apostrophe. Handed to write in pieces.
void FleetCsv(const FleetTally& tally, const std::function<void(std::string_view)>& write);

// What the summary says instead when the folder cannot be listed: the
// pattern listed, shown as a name is, and the system's reason in words.
std::string FleetFolderNotListed(std::string_view pattern, std::string_view reason);

// Windows only (fleet/folder.cpp). Windows' fold of a name for case, as
// NTFS compares names; the system's reason for an error code, in words; a
// text of this machine's ANSI code page in UTF-8, as the lines have it; the
// system's clock, seconds since 1970 UTC, which the lines' times count in.
std::string FoldedName(std::string_view utf8);
std::string SystemReasonUtf8(unsigned long error);
std::string Utf8FromAnsi(std::string_view ansi);
int64_t SecondsNow();
// Lists folder\*.json (a UTF-8 path) into the tally, reading each file and
// its owner; false, with the text that says so, when the folder cannot be
// listed. A folder that is there with no line in it is a fleet of none.
bool ListFleetFolder(const std::string& folder, FleetTally& tally, std::string& notListed);
// The command /summary FOLDER [/expected
// FILE] [/stale DAYS] [/csv FILE], the arguments after /summary as the
// program got them; prints the summary and gives the exit code: 0 nothing
// to act on, 1 the folder cannot be listed (or the list not read, the export
// not written), 2 something to act on, 3 a usage error.
int FleetSummaryCommand(const std::vector<std::string>& arguments);
