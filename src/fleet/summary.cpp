#include "fleet/summary.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "check/reasons.h"
#include "fleet/text.h"

const char* const kFleetVerdicts[4] = {"up-to-date", "would-install", "not-applicable", "would-fail"};

namespace {

constexpr int64_t kDay = 86400;

bool EndsWithJson(std::string_view name) {
  constexpr std::string_view kSuffix = ".json";
  if (name.size() <= kSuffix.size()) return false;
  for (std::size_t i = 0; i < kSuffix.size(); ++i) {
    char c = name[name.size() - kSuffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kSuffix[i]) return false;
  }
  return true;
}

// The name part of DOMAIN\name.
std::string_view NamePart(std::string_view account) {
  const std::size_t slash = account.rfind('\\');
  return slash == std::string_view::npos ? account : account.substr(slash + 1);
}

uint8_t IndexOf(const char* const* table, std::size_t count, std::string_view word) {
  for (std::size_t i = 0; i < count; ++i) {
    if (word == table[i]) return static_cast<uint8_t>(i);
  }
  return 0;
}

uint8_t ReasonIndex(std::string_view code) {
  for (std::size_t i = 0; i < kReasonCodeCount; ++i) {
    if (code == kReasonCodes[i].code) return static_cast<uint8_t>(i);
  }
  return 0;
}

}  // namespace

FleetTally::FleetTally(NameFold fold, FleetOptions options) : fold_(std::move(fold)), options_(options) { Intern(""); }

uint32_t FleetTally::Intern(std::string_view text) {
  const auto known = textIndex_.find(text);
  if (known != textIndex_.end()) return known->second;
  const auto index = static_cast<uint32_t>(texts_.size());
  texts_.emplace_back(text);
  foldedTexts_.emplace_back();
  textIndex_.emplace(std::string(text), index);
  return index;
}

const std::string& FleetTally::Folded(uint32_t index) {
  if (foldedTexts_[index].empty() && !texts_[index].empty()) foldedTexts_[index] = fold_(texts_[index]);
  return foldedTexts_[index];
}

bool FleetTally::Expect(std::string_view listBytes, std::string& cause) {
  std::string text;
  if (!DecodeText(listBytes, text, cause)) return false;
  expecting_ = true;
  for (std::string_view line : LinesSayingSomething(text)) {
    // A directory's export may pad its names with blanks.
    line.remove_prefix(line.find_first_not_of(" \t"));
    line.remove_suffix(line.size() - 1 - line.find_last_not_of(" \t\r"));
    expected_.emplace(fold_(line), std::string(line));
  }
  return true;
}

void FleetTally::Add(const FleetFile& file) {
  FleetEntry entry;
  entry.file = std::string(file.name);
  entry.owner = Intern(file.owner);
  const auto refuse = [&](std::string cause) {
    entry.cause = std::move(cause);
    entries_.push_back(std::move(entry));
  };
  if (!EndsWithJson(file.name)) return refuse("not named NAME.json");
  entry.machine = entry.file.substr(0, entry.file.size() - 5);
  entry.key = fold_(entry.machine);
  if (file.folder) return refuse("a folder");
  if (file.unread) return refuse("could not be read");
  if (file.cut || file.bytes.size() > kFleetLineLimit) return refuse("over 64 KiB");
  ParsedOutcome parsed = ParseOutcomeLine(file.bytes, decoded_);
  if (!parsed.outcome) return refuse(parsed.rejected);
  const Outcome& outcome = *parsed.outcome;
  // What the line says is kept even where it is not counted: the export
  // shows what a refused line claimed.
  entry.verdict = IndexOf(kFleetVerdicts, std::size(kFleetVerdicts), outcome.verdict);
  entry.run = outcome.run.empty() ? 0 : static_cast<uint8_t>(1 + IndexOf(kRunOutcomes, kRunOutcomeCount, outcome.run));
  for (const std::string& reason : outcome.reasons) entry.reasons += static_cast<char>(ReasonIndex(reason));
  entry.delivered = outcome.delivered;
  entry.installed = outcome.installed;
  entry.written = UtcSeconds(outcome.written);
  entry.account = Intern(outcome.account);
  entry.checkVersion = Intern(outcome.checkVersion);
  entry.updaterVersion = Intern(outcome.updaterVersion);
  if (outcome.computer != entry.machine && fold_(outcome.computer) != entry.key)
    return refuse("claims another machine");
  // Whoever made the file speaks in it: the account the line names, or the
  // machine itself (DOMAIN\NAME$), where the machine's own startup script
  // copies the line to the share. A file that another account made first is
  // not the machine's, whatever it says.
  if (file.owner.empty()) return refuse("its owner could not be read");
  const std::string& owner = Folded(entry.owner);
  if (owner != Folded(entry.account) && NamePart(owner) != entry.key + "$") {
    return refuse("made by another account");
  }
  entries_.push_back(std::move(entry));
}

void FleetTally::Finish() {
  // The order the folder lists its files in says nothing: by machine, then
  // by the file's name.
  std::sort(entries_.begin(), entries_.end(),
            [](const FleetEntry& a, const FleetEntry& b) { return a.key != b.key ? a.key < b.key : a.file < b.file; });
  // Which of two files speaks for a machine cannot be told: neither does.
  for (std::size_t i = 0; i < entries_.size();) {
    std::size_t end = i + 1;
    while (end < entries_.size() && !entries_[i].key.empty() && entries_[end].key == entries_[i].key) ++end;
    if (end - i > 1) {
      for (std::size_t j = i; j < end; ++j) entries_[j].cause = "two files for one machine";
    }
    i = end;
  }
  missing_.clear();
  for (const auto& [key, name] : expected_) {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const FleetEntry& entry, const std::string& k) { return entry.key < k; });
    if (at == entries_.end() || at->key != key) missing_.push_back(name);
  }
}

bool FleetTally::OnTheList(const FleetEntry& entry) const { return !expecting_ || expected_.count(entry.key) > 0; }

std::optional<int64_t> FleetTally::AgeInDays(const FleetEntry& entry) const {
  if (!entry.written) return std::nullopt;
  const int64_t seconds = options_.now - *entry.written;
  // Floored: a line of a minute in the future is of today.
  return seconds >= 0 ? seconds / kDay : -((-seconds + kDay - 1) / kDay);
}

bool FleetTally::Stale(const FleetEntry& entry) const {
  if (!options_.staleDays || !entry.cause.empty()) return false;
  // A line that does not say when it was written cannot show that it is fresh.
  return !entry.written || options_.now - *entry.written > int64_t{*options_.staleDays} * kDay;
}

bool FleetTally::ActOn() const {
  if (!missing_.empty()) return true;
  for (const FleetEntry& entry : entries_) {
    if (!entry.cause.empty() || Stale(entry)) return true;
    const std::string_view verdict = kFleetVerdicts[entry.verdict];
    if (verdict == "would-install" || verdict == "would-fail") return true;
    const std::string_view run = entry.run == 0 ? "" : kRunOutcomes[entry.run - 1];
    if (run == "failed" || run == "installed-tool-not-restarted" || run == "not-started") return true;
  }
  return false;
}
