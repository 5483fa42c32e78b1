#include "check/reasons.h"

const ReasonCode kReasonCodes[] = {
    {"up-to-date", "up-to-date", "the delivered stamp is not greater than the installed one: a run installs nothing"},
    {"would-install", "would-install", "a run installs the delivery and restarts the firewall tool"},

    {"not-zemo", "not-applicable", "the platform value is not ZEMO in the run's registry view: a run ends silently"},
    {"not-registered", "not-applicable", "no Firewall.exe autostart entry for this account: a run installs nothing"},
    {"not-delivered", "not-applicable", "no data.vor in the delivery folder: a run installs nothing"},

    {"platform-other-view", "would-fail",
     "Platform is ZEMO only in the other registry view, where a run does not look"},
    {"platform-key-denied", "would-fail",
     "this account may not open or create HKLM\\SOFTWARE\\VORDA with full access: the run ends silently"},
    {"autostart-key-denied", "would-fail",
     "this account may not open or create its autostart key with full access: a run finds no firewall tool"},
    {"platform-not-string", "would-fail", "the platform value is not a string: a run shows the failure display"},
    {"entry-not-string", "would-fail", "the autostart entry is not a string: a run shows the failure display"},
    {"delivery-unreadable", "would-fail", "data.vor is there but cannot be read: a run installs nothing"},
    {"staging-denied", "would-fail", "C:\\data.ini cannot be created: the root of C: is not writable for this account"},
    {"staging-not-replaceable", "would-fail",
     "a C:\\data.ini that the copy cannot replace: read-only, hidden, a folder, another account's"},
    {"tool-folder-missing", "would-fail", "the tool folder is missing: the configuration cannot be installed"},
    {"tool-folder-denied", "would-fail", "the run may not create or rename files in the tool folder"},
    {"installed-read-only", "would-fail", "instfire.ini is read-only (frozen): the configuration cannot be installed"},
    {"installed-in-use", "would-fail", "instfire.ini is held open so that it cannot be replaced"},
    {"folder-in-the-way", "would-fail",
     "a folder named instfire.ini, instfire.new or instfire.bak in the tool folder: the failure display"},
    {"tool-program-missing", "would-fail", "the program the Run entry names is not there: the tool cannot be started"},
    {"delivered-stamp-not-a-number", "would-fail",
     "the delivered stamp text is not a whole number, read as 0: the delivery is never installed"},

    {"installed-stamp-not-a-number", "note", "the installed stamp text is not a whole number, read as 0"},
    {"staging-file-present", "note", "C:\\data.ini is there already: a run replaces and removes it"},
    {"lone-backup", "note", "instfire.bak without instfire.ini: a run first puts it back"},
    {"backup-beside", "note", "instfire.bak beside instfire.ini: a run removes it"},
    {"work-file-left", "note", "instfire.new is left: a run removes it"},
    {"run-under-way", "note", "another run holds the workstation's guard: a run now waits for it"},
};
const std::size_t kReasonCodeCount = sizeof kReasonCodes / sizeof kReasonCodes[0];

const ReasonCode* FindReasonCode(std::string_view code) {
  for (std::size_t i = 0; i < kReasonCodeCount; ++i) {
    if (code == kReasonCodes[i].code) return &kReasonCodes[i];
  }
  return nullptr;
}
