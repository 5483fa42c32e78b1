/*
 * Turns an Outcome into one line of JSON and such a line back into an Outcome, and converts UTC
 * times between text and seconds since 1970. The table kKeys drives both directions, so a key's
 * name, format and field are stated once. On reading, the bytes are decoded, cut down to a single
 * ASCII line, parsed by ReadJson, matched against the table by OutcomeOf and last judged as a
 * whole by CheckFields. Each step refuses by throwing JsonRejected, which ParseOutcomeLine catches
 * and hands back as a cause.
 */
#include "fleet/outcome.h"

#include <algorithm>
#include <iterator>

#include "check/reasons.h"
#include "fleet/json.h"
#include "fleet/text.h"

// Compares field by field: a field not listed here can differ while two outcomes still count as
// equal.
bool Outcome::operator==(const Outcome& other) const {
  return computer == other.computer && account == other.account && view == other.view &&
         checkVersion == other.checkVersion && updaterVersion == other.updaterVersion && verdict == other.verdict &&
         delivered == other.delivered && installed == other.installed && reasons == other.reasons &&
         left == other.left && written == other.written && run == other.run;
}

// CheckFields refuses a line whose run is not one of these words, so changing one makes lines
// already written with it unreadable.
const char* const kRunOutcomes[] = {
    "installed", "installed-tool-not-restarted", "nothing-installed", "failed", "still-running", "not-started"};
const std::size_t kRunOutcomeCount = std::size(kRunOutcomes);

namespace {

// Both the format OutcomeLine writes and the highest that OutcomeOf reads.
constexpr int kFormat = 2;

// The line's keys in the order the writer puts them, each with the format
// that brought it in and the field it holds: the writer and the reader both
// go by this list.
struct Key {
  const char* name;
  int since;
  // A row sets at most one of these three pointers, and that one tells the value's type. "format"
  // sets none: ReadKey then stores nothing, and OutcomeLine writes kFormat.
  std::string Outcome::*text = nullptr;
  std::optional<int32_t> Outcome::*stamp = nullptr;
  std::vector<std::string> Outcome::*texts = nullptr;
  bool emptyIsNull = false;  // a text that is null when empty
};
const Key kKeys[] = {
    {"format", 1},
    {"written", 2, &Outcome::written},
    {"computer", 1, &Outcome::computer},
    {"account", 1, &Outcome::account},
    {"view", 1, &Outcome::view},
    {"check", 1, &Outcome::checkVersion},
    {"updater", 1, &Outcome::updaterVersion},
    {"verdict", 1, &Outcome::verdict},
    {"delivered", 1, nullptr, &Outcome::delivered},
    {"installed", 1, nullptr, &Outcome::installed},
    {"reasons", 1, nullptr, nullptr, &Outcome::reasons},
    {"left", 1, nullptr, nullptr, &Outcome::left},
    {"run", 2, &Outcome::run, nullptr, nullptr, true},
};

[[noreturn]] void Refuse(std::string cause) { throw JsonRejected{std::move(cause)}; }

// The pointer leads into object and is good only as long as that tree is. ReadJson refuses
// repeated keys, so the first match is the only one.
const JsonValue* Member(const JsonValue& object, std::string_view key) {
  for (const auto& member : object.members) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

// One key's value into its field, or why it does not fit.
void ReadKey(const Key& key, const JsonValue& value, Outcome& outcome) {
  // Causes name the key from the table, never with text from the line.
  const std::string quoted = std::string("\"") + key.name + "\"";
  if (key.text != nullptr) {
    // The field stays empty, which is what OutcomeLine turned into null.
    if (key.emptyIsNull && value.kind == JsonValue::Kind::Null) return;
    if (value.kind != JsonValue::Kind::String)
      Refuse(quoted + (key.emptyIsNull ? " not a string or null" : " not a string"));
    // The writer's null and an empty text would read as one.
    if (key.emptyIsNull && value.text.empty()) Refuse(quoted + " empty, not null");
    outcome.*key.text = value.text;
  } else if (key.stamp != nullptr) {
    if (value.kind == JsonValue::Kind::Null) return;
    if (value.kind != JsonValue::Kind::Integer) Refuse(quoted + " not a number or null");
    outcome.*key.stamp = value.integer;
  } else if (key.texts != nullptr) {
    // A value that is no array has no items, so the loop does nothing and the refusal follows.
    // Texts pushed before a refusal do not matter, as the throw discards the outcome. An empty
    // list passes here; CheckFields refuses it for reasons but not for left.
    bool allStrings = value.kind == JsonValue::Kind::Array;
    std::vector<std::string>& texts = outcome.*key.texts;
    for (const JsonValue& item : value.items) {
      allStrings = allStrings && item.kind == JsonValue::Kind::String;
      texts.push_back(item.text);
    }
    if (!allStrings) Refuse(quoted + " not a list of strings");
  }
}

// A verdict is known when some reason code gives it. "note" is excluded because it marks reasons
// that only accompany another.
bool IsVerdict(std::string_view verdict) {
  for (std::size_t i = 0; i < kReasonCodeCount; ++i) {
    if (verdict == kReasonCodes[i].verdict && verdict != "note") return true;
  }
  return false;
}

// What the fields say together: known words, the reasons in their places.
void CheckFields(const Outcome& outcome) {
  if (!IsVerdict(outcome.verdict)) Refuse("an unknown verdict");
  if (outcome.view != "32-bit" && outcome.view != "64-bit" && outcome.view != "one view") Refuse("an unknown view");
  if (outcome.reasons.empty()) Refuse("no reason");
  for (std::size_t i = 0; i < outcome.reasons.size(); ++i) {
    const ReasonCode* reason = FindReasonCode(outcome.reasons[i]);
    if (reason == nullptr) Refuse("an unknown reason code");
    const std::string_view gives = reason->verdict;
    // As IsVerdict has ruled out "note", this and the next check leave exactly one deciding
    // reason, the first, with nothing but notes after it.
    if (i == 0 && gives != outcome.verdict) Refuse("a first reason not of the verdict");
    if (i > 0 && gives != "note") Refuse("a reason after the first that is not a note");
  }
  // A line that does not say when it was written counts, with no age.
  if (!outcome.written.empty() && !UtcSeconds(outcome.written)) Refuse("\"written\" not a time in UTC");
  // An empty run passes: it stands for null in format 2 and for the absent key in format 1.
  if (!outcome.run.empty() && std::find_if(kRunOutcomes, kRunOutcomes + kRunOutcomeCount, [&](const char* run) {
                                return outcome.run == run;
                              }) == kRunOutcomes + kRunOutcomeCount) {
    Refuse("an unknown run outcome");
  }
}

Outcome OutcomeOf(const JsonValue& line) {
  if (line.kind != JsonValue::Kind::Object) Refuse("not an object");
  // Another format may have other keys: it is told apart first.
  const JsonValue* format = Member(line, "format");
  if (format == nullptr) Refuse("no \"format\"");
  if (format->kind != JsonValue::Kind::Integer || format->integer < 1 || format->integer > kFormat) {
    Refuse("not format 1 or 2");
  }
  const int version = format->integer;
  // This pass refuses keys the format does not have, the next one keys that are missing. A format
  // 1 line with "run" is therefore refused, and so is a format 2 line without it.
  for (const auto& member : line.members) {
    const Key* key = std::find_if(std::begin(kKeys), std::end(kKeys),
                                  [&](const Key& candidate) { return member.first == candidate.name; });
    if (key == std::end(kKeys) || key->since > version) Refuse("a key not of format " + std::to_string(version));
  }
  Outcome outcome;
  for (const Key& key : kKeys) {
    if (key.since > version) continue;
    const JsonValue* value = Member(line, key.name);
    if (value == nullptr) Refuse(std::string("no \"") + key.name + "\"");
    ReadKey(key, *value, outcome);
  }
  CheckFields(outcome);
  return outcome;
}

// Days since 1970-01-01 of a date of the Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  // The year is counted from March, so that a leap day falls at its end; January and February
  // belong to the year before.
  year -= month <= 2 ? 1 : 0;
  // An era is 400 years, or 146097 days. Taking off 399 first makes the division round down for
  // negative years too.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // From March on, (153 * m + 2) / 5 gives the days before month m: 0, 31, 61, 92 and so on.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 is the count from 0000-03-01 to 1970-01-01. For that date, era 4 gives 584388 and
  // dayOfEra is 135080, which add up to it and leave 0.
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

// Writes every key in the newest format, whatever format the outcome was read from. The fields are
// not checked here, and no line end is added.
std::string OutcomeLine(const Outcome& outcome) {
  std::string line = "{";
  for (const Key& key : kKeys) {
    if (line.size() > 1) line += ',';
    line += '"';
    line += key.name;
    line += "\":";
    if (key.text != nullptr) {
      const std::string& text = outcome.*key.text;
      if (key.emptyIsNull && text.empty()) {
        line += "null";
      } else {
        AppendJsonString(line, text);
      }
    } else if (key.stamp != nullptr) {
      AppendJsonInteger(line, outcome.*key.stamp);
    } else if (key.texts != nullptr) {
      AppendJsonStrings(line, outcome.*key.texts);
    } else {
      line += std::to_string(kFormat);
    }
  }
  return line + '}';
}

ParsedOutcome ParseOutcomeLine(std::string_view bytes, std::string& decoded) {
  ParsedOutcome parsed;
  try {
    std::string cause;
    if (!DecodeText(bytes, decoded, cause)) Refuse(cause);
    const std::vector<std::string_view> lines = LinesSayingSomething(decoded);
    if (lines.empty()) Refuse("empty");
    // Which of two lines speaks for the machine cannot be told: neither does.
    if (lines.size() > 1) Refuse("more than one line");
    const std::string_view line = lines.front();
    if (line.find('\r') != std::string_view::npos) Refuse("more than one line");
    // The writer escapes everything outside ASCII, so a raw byte from 0x80 up cannot come from it.
    for (const char c : line) {
      if (static_cast<unsigned char>(c) >= 0x80) Refuse("not ASCII");
    }
    // Assigned only once every check has passed: a refused line leaves parsed.outcome as it was
    // constructed. Exceptions other than JsonRejected go on to the caller.
    parsed.outcome = OutcomeOf(ReadJson(line));
  } catch (const JsonRejected& rejected) {
    parsed.rejected = rejected.cause;
  }
  return parsed;
}

ParsedOutcome ParseOutcomeLine(std::string_view bytes) {
  std::string decoded;
  return ParseOutcomeLine(bytes, decoded);
}

std::optional<int64_t> UtcSeconds(std::string_view time) {
  // YYYY-MM-DDTHH:MM:SSZ
  constexpr std::string_view kShape = "0000-00-00T00:00:00Z";
  if (time.size() != kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = time[i] >= '0' && time[i] <= '9';
    // A 0 in the shape stands for any digit; every other character must match exactly.
    if (kShape[i] == '0' ? !digit : time[i] != kShape[i]) return std::nullopt;
  }
  // Does not check for digits itself, so it may run only after the shape loop.
  const auto number = [&](std::size_t at, std::size_t count) {
    int64_t value = 0;
    for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (time[i] - '0');
    return value;
  };
  const int64_t year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const int64_t hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  static const int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month is tested first because it indexes kMonthDays. February is listed with 29 days and
  // corrected by leap: 2000-02-29 passes, 2100-02-29 does not. A leap second, :60, is refused.
  if (month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] || (month == 2 && day == 29 && !leap) ||
      hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::string UtcTimeText(int64_t seconds) {
  int64_t days = seconds / 86400, rest = seconds % 86400;
  // Division rounds toward zero, so a time before 1970 has to borrow a day: -1 becomes day -1 with
  // 86399 seconds, 1969-12-31T23:59:59Z.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // The civil date of a day count (the inverse of DaysFromCivil).
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days before dividing by 365. The last term matters on an era's last day:
  // 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as in DaysFromCivil: day 306 gives index 10, which is January, and day
  // 1.
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const int64_t month = monthIndex + (monthIndex < 10 ? 3 : -9);
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  std::string text;
  const auto digits = [&](int64_t value, int width, char after) {
    std::string number = std::to_string(value);
    // Pads but never cuts: a year past 9999 comes out longer, and UtcSeconds would refuse that
    // text for its length.
    if (number.size() < static_cast<std::size_t>(width)) number.insert(0, width - number.size(), '0');
    text += number;
    text += after;
  };
  digits(year, 4, '-');
  digits(month, 2, '-');
  digits(day, 2, 'T');
  digits(rest / 3600, 2, ':');
  digits(rest / 60 % 60, 2, ':');
  digits(rest % 60, 2, 'Z');
  return text;
}
