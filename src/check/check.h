// The workstation check: what "Updater.exe SILENT" would do on this
// workstation, and why, found with the run's own reading functions and
// without changing anything.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "classlib/AnsiString.h"

// What a run would do, and the check's exit code.
enum class Verdict {
  UpToDate = 0,      // the delivered stamp is not greater than the installed one: a run installs nothing
  WouldInstall = 1,  // a run installs the delivery and restarts the firewall tool
  WouldNot = 2,      // a run installs nothing, silently or with a box: the report says which
};

struct CheckResult {
  Verdict verdict = Verdict::WouldNot;
  int32_t delivered = 0;
  int32_t installed = 0;
};

// Checks the delivery in deliveryFolder (a full path, no trailing backslash)
// and hands each line of the report to say.
CheckResult CheckWorkstation(const AnsiString& deliveryFolder, const std::function<void(const std::string&)>& say);

// The version of a program from its version resource ("1.0.0.0"); empty when
// it has none. The file is mapped as data: nothing of it runs.
std::string ProgramVersion(const std::string& path);
