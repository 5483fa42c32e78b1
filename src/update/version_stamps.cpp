#include "update/version_stamps.h"

#include <memory>

#include "classlib/IniFiles.h"
#include "classlib/SysUtils.h"
#include "update/literals.h"

int32_t ReadVersionStamp(AnsiString path) {
  const auto configuration = std::make_unique<TIniFile>(path);
  return configuration->ReadInteger(Literal::VersionSection, Literal::VersionKey, 0);
}

StampSeen InspectVersionStamp(AnsiString path) {
  const auto configuration = std::make_unique<TIniFile>(path);
  StampSeen seen;
  seen.text = configuration->ReadString(Literal::VersionSection, Literal::VersionKey, "");
  seen.stamp = IntegerFromText(seen.text, 0);
  // Only a text that is not a whole number falls back, whatever the fallback.
  seen.whole = !seen.text.IsEmpty() && IntegerFromText(seen.text, 1) == seen.stamp;
  return seen;
}
