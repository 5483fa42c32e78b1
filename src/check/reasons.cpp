/*
 * Holds the constant table of reason codes and finds a row by its code with a linear search.
 * Nothing here changes at run time, so the returned pointers stay valid. The header's extern
 * declarations give both constants external linkage, which a namespace-scope const otherwise
 * lacks.
 */
#include "check/reasons.h"

// The fleet's CSV picks a row by an index held in one char, so the table must stay within 256
// rows.
const ReasonCode kReasonCodes[] = {
    {"up-to-date", "up-to-date", 0, "up to date: delivered {delivered}, installed {installed}"},
    {"would-install", "would-install", 1, nullptr},

    {"not-zemo", "not-applicable", 2, "not applicable: not a ZEMO platform"},
    {"not-registered", "not-applicable", 2, "not applicable: the firewall tool is not registered for this account"},
    {"not-delivered", "not-applicable", 2, "not applicable: nothing delivered"},

    {"platform-other-view", "would-fail", 2, nullptr},
    {"platform-key-denied", "would-fail", 2, nullptr},
    {"autostart-key-denied", "would-fail", 2, nullptr},
    {"platform-not-string", "would-fail", 2, nullptr},
    {"entry-not-string", "would-fail", 2, nullptr},
    {"delivery-unreadable", "would-fail", 2, nullptr},
    {"staging-denied", "would-fail", 2, nullptr},
    {"staging-not-replaceable", "would-fail", 2, nullptr},
    {"tool-folder-missing", "would-fail", 2, nullptr},
    {"tool-folder-denied", "would-fail", 2, nullptr},
    {"installed-read-only", "would-fail", 2, nullptr},
    {"installed-in-use", "would-fail", 2, nullptr},
    {"folder-in-the-way", "would-fail", 2, nullptr},
    // The delivery is installed, then the tool cannot be started: the report
    // says "would install", the line that the admin has something to mend.
    {"tool-program-missing", "would-fail", 1, nullptr},
    {"delivered-stamp-not-a-number", "would-fail", 2, nullptr},

    {"installed-stamp-not-a-number", "note", -1, nullptr},
    {"staging-file-present", "note", -1, nullptr},
    {"lone-backup", "note", -1, nullptr},
    {"backup-beside", "note", -1, nullptr},
    {"work-file-left", "note", -1, nullptr},
    {"run-under-way", "note", -1, nullptr},
};
// Computed here because the header declares the array without a bound, where sizeof cannot be
// applied.
const std::size_t kReasonCodeCount = sizeof kReasonCodes / sizeof kReasonCodes[0];

const ReasonCode* FindReasonCode(std::string_view code) {
  for (std::size_t i = 0; i < kReasonCodeCount; ++i) {
    // Compares the whole text, case included: "would-install" gives row 1, while "would-fail", a
    // verdict but no code, ends in null.
    if (code == kReasonCodes[i].code) return &kReasonCodes[i];
  }
  return nullptr;
}
