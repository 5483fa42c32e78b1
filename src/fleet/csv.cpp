// The fleet as a spreadsheet reads it: a row per file of the folder.
#include <array>

#include "check/reasons.h"
#include "fleet/summary.h"

namespace {

// One field, RFC 4180: quoted where it holds a comma, a quotation mark or a
// line end, quotation marks doubled. A field that starts as a formula would
// (= + - @, a tab or a carriage return) gets a leading apostrophe first, so
// that a spreadsheet shows it as text: a hostile line's name is data, never
// a formula.
void AppendField(std::string& row, std::string_view field) {
  if (!row.empty()) row += ',';
  std::string text;
  if (!field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos) text += '\'';
  text.append(field);
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    row += text;
    return;
  }
  row += '"';
  for (const char c : text) {
    if (c == '"') row += '"';
    row += c;
  }
  row += '"';
}

std::string Stamp(const std::optional<int32_t>& stamp) { return stamp ? std::to_string(*stamp) : ""; }

}  // namespace

void FleetCsv(const FleetTally& tally, const std::function<void(std::string_view)>& write) {
  static const std::array<const char*, 12> kHeader = {"file",    "machine",   "verdict",   "run",
                                                      "reasons", "delivered", "installed", "check",
                                                      "updater", "account",   "owner",     "written"};
  std::string rows = "\xEF\xBB\xBF", row;
  for (const char* name : kHeader) AppendField(row, name);
  rows += row + "\r\n";
  for (const FleetEntry& entry : tally.Entries()) {
    const bool counted = entry.cause.empty();
    std::string reasons;
    for (const char reason : entry.reasons) {
      reasons += (reasons.empty() ? "" : " ") + std::string(kReasonCodes[static_cast<unsigned char>(reason)].code);
    }
    row.clear();
    AppendField(row, entry.file);
    AppendField(row, entry.machine);
    AppendField(row, counted ? kFleetVerdicts[entry.verdict] : "not counted");
    AppendField(row, entry.run > 0 ? kRunOutcomes[entry.run - 1] : "");
    AppendField(row, counted ? reasons : entry.cause);
    AppendField(row, Stamp(entry.delivered));
    AppendField(row, Stamp(entry.installed));
    AppendField(row, tally.Text(entry.checkVersion));
    AppendField(row, tally.Text(entry.updaterVersion));
    AppendField(row, tally.Text(entry.account));
    AppendField(row, tally.Text(entry.owner));
    AppendField(row, entry.written ? UtcTimeText(*entry.written) : "");
    rows += row + "\r\n";
    if (rows.size() >= std::size_t{64} * 1024) {
      write(rows);
      rows.clear();
    }
  }
  if (!rows.empty()) write(rows);
}
