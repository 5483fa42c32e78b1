// The summary's wording: what FleetTally counted, as lines for an admin's
// console, and the export for a spreadsheet.
#include <algorithm>
#include <map>
#include <utility>

#include "check/reasons.h"
#include "fleet/json.h"
#include "fleet/summary.h"

namespace {

// The summary's lines are at most this many bytes: a list of names goes on
// over continuation lines.
constexpr std::size_t kWidth = 120;

void AppendEscaped(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// A code point that could break a line or its list, or reorder what an
// admin reads: controls (C0, DEL, C1), the line and paragraph separators,
// the bidirectional marks, embeddings, overrides and isolates.
bool Breaks(uint32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x2028 || point == 0x2029 ||
         (point >= 0x200E && point <= 0x200F) || (point >= 0x202A && point <= 0x202E) ||
         (point >= 0x2066 && point <= 0x2069) || point == 0x061C;
}

// The characters that frame a list: the comma between names, the
// parentheses around a count.
bool Separates(uint32_t point) { return point == ',' || point == '(' || point == ')'; }

// A name as the summary prints it: as it is, in UTF-8, where each of its
// characters is one an admin reads as such; else quoted, with every
// quotation mark and backslash, the comma and parentheses of a list, each byte
// that is not UTF-8 and each character that could break the line as an
// escape, and cut after a few dozen bytes with its length said. A hostile
// name thus stays on its line, within its list, and never reads as a plain
// name or as two names.
std::string ShownName(std::string_view name) {
  constexpr std::size_t kPlainLimit = 63;
  constexpr std::size_t kQuotedLimit = 40;
  bool plain = !name.empty() && name.size() <= kPlainLimit && name.front() != ' ' && name.back() != ' ';
  for (std::size_t at = 0; plain && at < name.size();) {
    std::size_t length;
    const uint32_t point = NextCodePoint(name, at, length);
    plain = !(point == kReplacementCharacter && length == 1) && !Breaks(point) && !Separates(point) && point != '"' &&
            point != '\\';
    at += length;
  }
  if (plain) return std::string(name);
  std::string shown = "\"";
  std::size_t at = 0;
  while (at < name.size() && shown.size() <= kQuotedLimit) {
    std::size_t length;
    const uint32_t point = NextCodePoint(name, at, length);
    if (point == '"' || point == '\\') {
      shown += '\\';
      shown += static_cast<char>(point);
    } else if ((point == kReplacementCharacter && length == 1) || Breaks(point) || Separates(point)) {
      for (std::size_t i = at; i < at + length; ++i) AppendEscaped(shown, static_cast<unsigned char>(name[i]));
    } else {
      shown.append(name.substr(at, length));
    }
    at += length;
  }
  shown += '"';
  if (at < name.size()) shown += "... (" + std::to_string(name.size()) + " bytes)";
  return shown;
}

// A text that is no machine's name (a path, an account) as it is, but for
// the bytes that could break its line or its list, as escapes.
std::string ShownText(std::string_view text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length;
    const uint32_t point = NextCodePoint(text, at, length);
    if ((point == kReplacementCharacter && length == 1) || Breaks(point) || Separates(point)) {
      for (std::size_t i = at; i < at + length; ++i) AppendEscaped(shown, static_cast<unsigned char>(text[i]));
    } else {
      shown.append(text.substr(at, length));
    }
    at += length;
  }
  return shown;
}

std::string Quantity(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// "  label (N): name, name," and the rest on continuation lines, indented
// by four; a name is never split. The names come in the tally's order.
void AppendList(std::string& out, const std::string& label, const std::vector<std::string>& names) {
  std::string line = "  " + label + " (" + std::to_string(names.size()) + "):";
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string shown = names[i] + (i + 1 < names.size() ? "," : "");
    if (i > 0 && line.size() + 1 + shown.size() > kWidth) {
      out += line + "\n";
      line = "   ";
    }
    line += ' ' + shown;
  }
  out += line + "\n";
}
// "  label (N)": a count only.
void AppendCount(std::string& out, const std::string& label, std::size_t count) {
  out += "  " + label + " (" + std::to_string(count) + ")\n";
}

std::string Stamp(const std::optional<int32_t>& stamp) { return stamp ? std::to_string(*stamp) : "none"; }

}  // namespace

std::string FleetSummaryText(const FleetTally& tally) {
  std::vector<const FleetEntry*> counted;
  std::map<std::string, std::vector<std::string>> notCounted;  // shown file names per cause
  for (const FleetEntry& entry : tally.Entries()) {
    if (entry.cause.empty()) {
      counted.push_back(&entry);
    } else if (entry.cause == "made by another account") {
      notCounted[entry.cause].push_back(ShownName(entry.file) + " (owner " + ShownText(tally.Text(entry.owner)) + ")");
    } else {
      notCounted[entry.cause].push_back(ShownName(entry.file));
    }
  }
  const auto names = [&](const auto& which) {
    std::vector<std::string> shown;
    for (const FleetEntry* entry : counted) {
      if (which(*entry)) shown.push_back(ShownName(entry->machine));
    }
    return shown;
  };
  const auto withReason = [&](std::size_t reason) {
    // Each machine once, whichever of its reasons names the code (a note
    // may come twice in a line).
    return names(
        [&](const FleetEntry& entry) { return entry.reasons.find(static_cast<char>(reason)) != std::string::npos; });
  };

  std::string out = "Updater check of the fleet: " + Quantity(tally.Entries().size(), "file") + ", " +
                    Quantity(counted.size(), "machine") + " counted\n";
  const char* const kLabels[] = {"  up to date        ", "  would install     ", "  not applicable    ",
                                 "  would fail        "};
  for (std::size_t verdict = 0; verdict < std::size(kFleetVerdicts); ++verdict) {
    const std::size_t count = names([&](const FleetEntry& entry) { return entry.verdict == verdict; }).size();
    out += kLabels[verdict] + Quantity(count, "machine");
    if (std::string_view(kFleetVerdicts[verdict]) == "not-applicable" && count > 0) {
      std::string perReason;
      for (std::size_t i = 0; i < kReasonCodeCount; ++i) {
        if (std::string_view(kReasonCodes[i].verdict) != "not-applicable") continue;
        const std::size_t withCode = withReason(i).size();
        if (withCode > 0)
          perReason +=
              (perReason.empty() ? "" : ", ") + std::string(kReasonCodes[i].code) + " " + std::to_string(withCode);
      }
      out += " (" + perReason + ")";
    }
    out += "\n";
  }
  std::size_t notCountedFiles = 0;
  for (const auto& entry : notCounted) notCountedFiles += entry.second.size();
  out += "  not counted       " + Quantity(notCountedFiles, "file") + "\n";

  // The reasons of the verdicts, then the notes: each code with its machines.
  const auto reasonSection = [&](const char* heading, bool notes) {
    std::string lists;
    for (std::size_t i = 0; i < kReasonCodeCount; ++i) {
      if ((std::string_view(kReasonCodes[i].verdict) == "note") != notes) continue;
      const std::vector<std::string> machines = withReason(i);
      if (!machines.empty()) AppendList(lists, kReasonCodes[i].code, machines);
    }
    if (!lists.empty()) out += std::string(heading) + "\n" + lists;
  };
  reasonSection("Machines per reason:", false);
  reasonSection("Notes, machines per note:", true);

  // What the runs did, where lines report on a run.
  std::string runs;
  for (std::size_t run = 0; run < kRunOutcomeCount; ++run) {
    const std::vector<std::string> machines = names([&](const FleetEntry& entry) { return entry.run == run + 1; });
    if (!machines.empty()) AppendList(runs, kRunOutcomes[run], machines);
  }
  if (!runs.empty()) out += "Runs, machines per what the run did:\n" + runs;

  if (!counted.empty()) {
    // Each line's age in whole days, against this machine's clock in UTC.
    struct Bucket {
      const char* label;
      int64_t from, to;  // days, both included
    };
    const Bucket kBuckets[] = {{"in the future", INT64_MIN, -1},
                               {"under 1 day", 0, 0},
                               {"1 to 7 days", 1, 7},
                               {"8 to 30 days", 8, 30},
                               {"over 30 days", 31, INT64_MAX}};
    out += "Age of the lines, from when each was written:\n";
    for (const Bucket& bucket : kBuckets) {
      const std::size_t count = names([&](const FleetEntry& entry) {
                                  const std::optional<int64_t> age = tally.AgeInDays(entry);
                                  return age && *age >= bucket.from && *age <= bucket.to;
                                }).size();
      if (count > 0) AppendCount(out, bucket.label, count);
    }
    const std::size_t undated = names([&](const FleetEntry& entry) { return !entry.written; }).size();
    if (undated > 0) AppendCount(out, "not saying when (format 1)", undated);
    if (const std::optional<int> days = tally.Options().staleDays) {
      std::vector<std::string> old =
          names([&](const FleetEntry& entry) { return tally.Stale(entry) && entry.written; });
      std::vector<std::string> undatedStale =
          names([&](const FleetEntry& entry) { return tally.Stale(entry) && !entry.written; });
      out += "Stale, machines whose line is older than " + Quantity(static_cast<std::size_t>(*days), "day") + ":\n";
      AppendList(out, "older", old);
      if (!undatedStale.empty()) AppendList(out, "not saying when", undatedStale);
    }

    // The stamps each machine saw and has, and the programs' versions.
    std::map<std::pair<std::optional<int32_t>, std::optional<int32_t>>, std::size_t> stamps;
    std::map<std::pair<uint32_t, uint32_t>, std::size_t> versions;
    for (const FleetEntry* entry : counted) {
      ++stamps[{entry->delivered, entry->installed}];
      ++versions[{entry->checkVersion, entry->updaterVersion}];
    }
    out += "Stamps, machines per delivered and installed stamp:\n";
    for (auto at = stamps.rbegin(); at != stamps.rend(); ++at) {
      AppendCount(out, "delivered " + Stamp(at->first.first) + ", installed " + Stamp(at->first.second), at->second);
    }
    out += "Versions, machines per check and updater version:\n";
    for (const auto& [pair, count] : versions) {
      const std::string& updater = tally.Text(pair.second);
      AppendCount(
          out,
          "check " + ShownName(tally.Text(pair.first)) + ", updater " + (updater.empty() ? "none" : ShownName(updater)),
          count);
    }
  }

  if (tally.Expecting()) {
    std::vector<std::string> missing;
    for (const std::string& name : tally.Missing()) missing.push_back(ShownName(name));
    const std::vector<std::string> unlisted = names([&](const FleetEntry& entry) { return !tally.OnTheList(entry); });
    out += "Machines expected:\n";
    AppendList(out, "no file", missing);
    AppendList(out, "not on the list", unlisted);
  }
  if (!notCounted.empty()) {
    out += "Not counted, files per cause:\n";
    for (const auto& [cause, files] : notCounted) AppendList(out, cause, files);
  }
  return out;
}

std::string FleetFolderNotListed(std::string_view pattern, std::string_view reason) {
  return "Updater check of the fleet: " + ShownText(pattern) + " cannot be listed: " + std::string(reason) + "\n";
}
