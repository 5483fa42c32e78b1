// Two runs of the real Updater.exe started at the same moment on one
// workstation, as a logon script and a scheduled task do, or two users logged
// on at once: both stage through C:\data.ini, so without a guard one could
// delete it while the other still reads or copies it. Many trials, each run
// with a fresh delivery of its own: every one must end with the newer
// delivery installed whole, nothing beside it, no box and both exit codes 0.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "updater_driver.h"
#include "workstation.h"

namespace {

namespace ws = Workstation;

const char* const kToolDirectory = "C:\\APP\\FIREWALL";
const char* const kToolCommandLine = "C:\\APP\\FIREWALL\\Firewall.exe";
constexpr int kTrials = 20;

std::string Configuration(int version) {
  std::string text = "[VERSION]\r\nVERSION=" + std::to_string(version) + "\r\n[RULES]\r\n";
  // Large enough that copying it takes a while, as on a slow disk.
  for (int rule = 0; rule < 20000; ++rule) {
    text += "rule" + std::to_string(rule) + "=allow tcp:" + std::to_string(version * 1000 + rule) + "\r\n";
  }
  return text;
}

class RunsAtTheSameTime : public testing::Test {
 protected:
  static void SetUpTestSuite() { ws::Prepare(WindowsPathOf(UPDATER_PATH)); }
  static void TearDownTestSuite() { ws::Dismantle(); }
  void SetUp() override { ws::Clear(); }
  void TearDown() override { ws::Clear(); }
};

// Each run carries a delivery of its own, one newer than the other, the
// newer one with run 1 and run 2 in turn: whichever goes first, the newer
// delivery ends up installed, and the tool's record tells which run started
// it. A run that gave up at the guard instead of waiting shows: when it
// carried the newer delivery, the older one stays installed.
TEST_F(RunsAtTheSameTime, NeverReportAFailureThatDidNotHappen) {
  const std::string installed = std::string(kToolDirectory) + "\\instfire.ini";
  const std::string updater = ws::PlainUpdater();
  int updated = 0, newerFirst = 0, olderFirst = 0;
  for (int trial = 1; trial <= kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    ws::Clear();
    ws::SetPlatform(REG_SZ, std::string("ZEMO") + '\0');
    ws::SetToolCommandLine(REG_SZ, std::string(kToolCommandLine) + '\0');
    ws::MakeDirectories(kToolDirectory);
    ws::InstallTool(WindowsPathOf(STANDIN_PATH), kToolDirectory);
    const int base = 10 * trial;
    ws::WriteFile(installed, Configuration(base));
    // Run 1 carries the newer delivery in odd trials, run 2 in even ones.
    const int newer = trial % 2 == 1 ? 1 : 2;
    std::vector<TogetherRun> runs;
    for (int run = 1; run <= 2; ++run) {
      const std::string delivery = ws::CaseDirectory("together-" + std::to_string(run));
      ws::MakeDirectories(delivery);
      ws::WriteFile(delivery + "\\data.vor", Configuration(base + (run == newer ? 2 : 1)));
      runs.push_back({delivery});
    }

    const std::vector<RunOutcome> outcomes = RunUpdatersTogether(runs, updater, updater + " SILENT");
    std::string problems, story;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      const RunOutcome& outcome = outcomes[i];
      const std::string run = "run " + std::to_string(i + 1) + ": ";
      story += run + std::to_string(outcome.elapsedMs) + " ms; ";
      if (!outcome.ended) problems += run + Unfinished(outcome) + "\n";
      if (outcome.ended && outcome.exitCode != 0)
        problems += run + "exit code " + std::to_string(outcome.exitCode) + "\n";
      for (const Box& box : outcome.boxes) problems += run + "box \"" + box.caption + "\": " + box.text + "\n";
    }
    if (ws::ReadFile(installed) != Configuration(base + 2)) {
      problems += ws::ReadFile(installed) == Configuration(base + 1)
                      ? "the older delivery is installed: the newer one's run did not wait for its turn\n"
                      : "the newer delivery is not installed whole\n";
    }
    for (const char* leftover : {"\\instfire.new", "\\instfire.bak"}) {
      if (ws::FileExists(kToolDirectory + std::string(leftover))) problems += std::string(leftover + 1) + " left\n";
    }
    if (ws::FileExists(ws::kStagingFile)) problems += "staging file left\n";
    // The runs that started the tool: the newer delivery's run alone (the
    // other then found it up to date), or both (the older's first; the two
    // tools may write their records in either order).
    std::string starters;
    auto record = ws::ToolRecord();
    for (const std::string& run : record["run"]) starters += run;
    std::sort(starters.begin(), starters.end());
    const std::string newerRun = std::to_string(newer);
    if (starters == newerRun) {
      ++newerFirst;
    } else if (starters == "12") {
      ++olderFirst;
    } else {
      problems +=
          "the tool was started by runs \"" + starters + "\"; run " + newerRun + " carried the newer delivery\n";
    }
    EXPECT_TRUE(problems.empty()) << story << "\n" << problems;
    if (problems.empty()) ++updated;
  }
  std::printf("runs at the same time: %d of %d trials installed the newer delivery, with no failure shown; "
              "its run went first in %d, the other run in %d\n",
              updated, kTrials, newerFirst, olderFirst);
}

}  // namespace
