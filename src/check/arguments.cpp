/*
 * Reads the words of the command line from left to right into one Reading and returns the
 * CheckArguments inside it. Words that start with a slash are looked up in kSwitches and handled
 * by that entry's function; the others go to TakeFolder. A refusal does not stop the reading, so a
 * caller must look at refused before it relies on the other fields. How /report and /wait fit the
 * chosen form is settled after the last word, which lets the switches come in any order.
 */
#include "check/arguments.h"

#include <cstddef>

// The default wait is written out in this text, so it has to be changed together with
// kDefaultWaitSeconds.
const char* const kCheckUsage =
    "usage:\n"
    "  UpdaterCheck.exe [/tool FOLDER] [DELIVERY_FOLDER]\n"
    "      the report and a verdict; exit code 0 up to date, 1 a run would install, 2 it would not\n"
    "  UpdaterCheck.exe /json [/tool FOLDER] [DELIVERY_FOLDER]\n"
    "      the outcome as one line of JSON; the same exit codes\n"
    "  UpdaterCheck.exe /report /json [/tool FOLDER] [DELIVERY_FOLDER]\n"
    "      the report, then that line, from one check\n"
    "  UpdaterCheck.exe /detect [/tool FOLDER] [DELIVERY_FOLDER]\n"
    "      one line when nothing is to do here, else nothing; exit code 0\n"
    "  UpdaterCheck.exe /remediate [/tool FOLDER] [DELIVERY_FOLDER]\n"
    "      the line; exit code 0 when nothing is to do here, else 1\n"
    "  UpdaterCheck.exe /run [/wait SECONDS] [/tool FOLDER] [DELIVERY_FOLDER]\n"
    "      the check, Updater.exe SILENT from the delivery folder (waited for at most SECONDS, default 150),\n"
    "      the check again, and the line with what the run did; exit code 0 when the run did what was due\n"
    "      and nothing is left to do, else 1\n"
    "  UpdaterCheck.exe /summary FOLDER\n"
    "      what a folder of such lines says of a fleet\n"
    "  UpdaterCheck.exe /stamp FILE...\n"
    "      the version stamp a run reads from each file\n"
    "The delivery folder is the current directory when none is named. A command line it does not know:\n"
    "this usage, exit code 3, and no check.\n";

namespace {

// Switches are matched as Windows programs match them: in any letter case.
bool SameSwitch(const std::string& given, const char* name) {
  std::size_t i = 0;
  for (; i < given.size() && name[i] != '\0'; ++i) {
    const char a = given[i] >= 'A' && given[i] <= 'Z' ? static_cast<char>(given[i] - 'A' + 'a') : given[i];
    // Only the given text is folded, so a name in kSwitches must be in lower case or it can never
    // match.
    if (a != name[i]) return false;
  }
  // Both must end together: "/js" stops at index 3, where "/json" still has its "o", and does not
  // match.
  return i == given.size() && name[i] == '\0';
}

struct Reading {
  CheckArguments arguments;
  const char* form = nullptr;  // the form's switch, once one is given
  // Seen flags, needed because deliveryFolder starts as "." and waitSeconds as the default: the
  // values alone do not tell whether anything was given.
  bool report = false, folder = false, tool = false, wait = false;
};

// Keeps the first reason and drops later ones, so the message names the leftmost problem, and the
// checks after the loop count only when the words themselves raised none.
void Refuse(Reading& reading, const std::string& why) {
  if (reading.arguments.refused.empty()) reading.arguments.refused = why;
}

// One form a command line: a second is refused, /report joins /json only.
void ChooseForm(Reading& reading, const char* name, Form form) {
  // The same form given twice is refused as well: "/json /json" finds form already set.
  if (reading.form != nullptr) {
    Refuse(reading, std::string(reading.form) + " and " + name + " are two forms: give one");
    return;
  }
  reading.form = name;
  reading.arguments.form = form;
}

bool WholeSeconds(const std::string& text, unsigned& seconds) {
  // Six digits keep value at 999999 or less, so the sum cannot overflow. Leading zeros count:
  // "000150" gives 150, but "0000150" is refused.
  if (text.empty() || text.size() > 6) return false;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  seconds = value;
  return value <= kLongestWaitSeconds;
}

// The switches, each with what it takes after it and what it sets.
enum class Takes { Nothing, Folder, Seconds };
struct Switch {
  const char* name;
  Takes takes;
  // Called with an empty argument when takes is Nothing.
  void (*apply)(Reading&, const std::string& argument);
};
const Switch kSwitches[] = {
    {"/json", Takes::Nothing, [](Reading& r, const std::string&) { ChooseForm(r, "/json", Form::Json); }},
    {"/report", Takes::Nothing, [](Reading& r, const std::string&) { r.report = true; }},
    {"/detect", Takes::Nothing, [](Reading& r, const std::string&) { ChooseForm(r, "/detect", Form::Detect); }},
    {"/remediate", Takes::Nothing,
     [](Reading& r, const std::string&) { ChooseForm(r, "/remediate", Form::Remediate); }},
    {"/run", Takes::Nothing, [](Reading& r, const std::string&) { ChooseForm(r, "/run", Form::Run); }},
    {"/tool", Takes::Folder,
     [](Reading& r, const std::string& folder) {
       if (r.tool) Refuse(r, "/tool is given twice");
       r.tool = true;
       r.arguments.toolFolder = folder;
     }},
    {"/wait", Takes::Seconds,
     [](Reading& r, const std::string& seconds) {
       if (r.wait) Refuse(r, "/wait is given twice");
       r.wait = true;
       if (!WholeSeconds(seconds, r.arguments.waitSeconds)) {
         Refuse(r, "/wait takes a whole number of seconds from 0 to " + std::to_string(kLongestWaitSeconds) +
                       ", not \"" + seconds + "\"");
       }
     }},
    {"/?", Takes::Nothing, [](Reading& r, const std::string&) { Refuse(r, "the usage was asked for"); }},
    {"/help", Takes::Nothing, [](Reading& r, const std::string&) { Refuse(r, "the usage was asked for"); }},
};

const Switch* FindSwitch(const std::string& given) {
  for (const Switch& candidate : kSwitches) {
    if (SameSwitch(given, candidate.name)) return &candidate;
  }
  return nullptr;
}

void TakeFolder(Reading& reading, const std::string& folder) {
  // An empty word on the command line ends up here, since the loop sends it on as a folder.
  if (folder.empty()) {
    Refuse(reading, "an empty delivery folder name");
  } else if (reading.folder) {
    Refuse(reading, "two delivery folders: \"" + reading.arguments.deliveryFolder + "\" and \"" + folder + "\"");
  } else {
    reading.folder = true;
    reading.arguments.deliveryFolder = folder;
  }
}

}  // namespace

CheckArguments ReadCheckArguments(const std::vector<std::string>& arguments) {
  Reading reading;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& given = arguments[i];
    // A name that starts as a switch does is one: "/jsno" is a typo, not a
    // folder (a folder of the current drive's root is written "\folder").
    if (given.empty() || given[0] != '/') {
      TakeFolder(reading, given);
      continue;
    }
    const Switch* found = FindSwitch(given);
    if (found == nullptr) {
      Refuse(reading, "an unknown switch: " + given);
      continue;
    }
    std::string argument;
    if (found->takes != Takes::Nothing) {
      // A word that starts with a slash is taken for the next switch, not for the argument. In
      // "/tool /json" the first is refused, i stays put, and /json is read in its own turn.
      if (i + 1 >= arguments.size() || arguments[i + 1].empty() || arguments[i + 1][0] == '/') {
        Refuse(reading,
               std::string(found->name) + (found->takes == Takes::Folder ? " needs a folder after it"
                                                                         : " needs a number of seconds after it"));
        continue;
      }
      // Moving i past the argument keeps it from being read again as the delivery folder.
      argument = arguments[++i];
    }
    found->apply(reading, argument);
  }
  CheckArguments& read = reading.arguments;
  if (reading.report) {
    // Without any form switch, /report changes nothing, as Form::Report is already the default.
    if (read.form == Form::Json) {
      read.form = Form::ReportAndJson;
    } else if (reading.form != nullptr) {
      Refuse(reading, std::string("/report goes with /json, not with ") + reading.form);
    }
  }
  if (reading.wait && read.form != Form::Run) Refuse(reading, "/wait goes with /run only");
  return read;
}
