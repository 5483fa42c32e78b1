/*
 * Reads a file's version number through TIniFile, with 0 standing for no usable stamp.
 */
#include "update/version_stamps.h"

#include <memory>

#include "classlib/IniFiles.h"
#include "update/literals.h"

int32_t ReadVersionStamp(AnsiString path) {
  const auto configuration = std::make_unique<TIniFile>(path);
  return configuration->ReadInteger(Literal::VersionSection, Literal::VersionKey, 0);
}
