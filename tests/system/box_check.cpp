// Whether a box can be shown and answered on this desktop at all, with
// nothing of the updater in it: the emulated PC runs it in each prefix before
// any test, so that a failure here means the PC cannot show boxes (and says
// so), not that the program under test showed none.
//   box_check.exe          shows a box in a child of its own and answers it as
//                          the system tests answer the updater's boxes; exit
//                          code 0 when that worked, 1 with the reason otherwise
//   box_check.exe --show   the child: one box with OK and Cancel, exit code 0
//                          once it is answered with OK, 1 with Cancel
//   box_check.exe --answer-with-cancel
//                          the check with its child's box answered with
//                          Cancel: must fail, since a box answered otherwise
//                          than with OK was not answered as the tests answer
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "updater_driver.h"

namespace {

constexpr char kCaption[] = "Box check";
constexpr char kText[] = "A box can be shown and answered here.";

// OK and Cancel, so that an answer other than OK is told apart: a box with OK
// alone returns IDOK for Cancel (Esc) too.
int Show() { return MessageBoxA(nullptr, kText, kCaption, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK ? 0 : 1; }

int Check(int answer) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, sizeof self - 1);
  const RunOutcome outcome = RunUpdater(self, "box_check.exe --show", "", ScaledMs(kRunLimitMs), answer);
  std::string problem = Unfinished(outcome);
  if (problem.empty()) {
    if (outcome.boxes.empty()) {
      problem = "no box was seen (the box's call ended with exit code " + std::to_string(outcome.exitCode) + ")";
    } else if (outcome.boxes.size() != 1 || outcome.boxes[0].caption != kCaption || outcome.boxes[0].text != kText) {
      problem = std::to_string(outcome.boxes.size()) + " box(es) seen, the first \"" + outcome.boxes[0].caption +
                "\": \"" + outcome.boxes[0].text + "\"";
    } else if (outcome.exitCode != 0) {
      problem = "the box was answered, but not with OK (exit code " + std::to_string(outcome.exitCode) + ")";
    }
  }
  if (!problem.empty()) {
    std::printf("box_check: this desktop cannot show a box and have it answered: %s\n", problem.c_str());
    return 1;
  }
  std::printf("box_check: a box was shown and answered in %lu ms\n", static_cast<unsigned long>(outcome.elapsedMs));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--show") == 0) return Show();
  if (argc == 2 && std::strcmp(argv[1], "--answer-with-cancel") == 0) return Check(IDCANCEL);
  return Check(IDOK);
}
