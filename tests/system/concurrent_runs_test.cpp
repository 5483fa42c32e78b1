// Two runs of the real Updater.exe started at the same moment on one
// workstation, as a logon script and a scheduled task do, or two users logged
// on at once: both stage through C:\data.ini, so without a guard one could
// delete it while the other still reads or copies it. Many trials, each with
// a fresh delivery: every one must end with the delivery installed whole,
// nothing beside it, no box and both exit codes 0.
#include <gtest/gtest.h>
#include <windows.h>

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

TEST_F(RunsAtTheSameTime, NeverReportAFailureThatDidNotHappen) {
  const std::string installed = std::string(kToolDirectory) + "\\instfire.ini";
  const std::string updater = ws::PlainUpdater();
  int updated = 0;
  for (int trial = 1; trial <= kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    ws::Clear();
    ws::SetPlatform(REG_SZ, std::string("ZEMO") + '\0');
    ws::SetToolCommandLine(REG_SZ, std::string(kToolCommandLine) + '\0');
    ws::MakeDirectories(kToolDirectory);
    ws::InstallTool(WindowsPathOf(STANDIN_PATH), kToolDirectory);
    ws::WriteFile(installed, Configuration(trial));
    const std::string delivery = ws::CaseDirectory("together");
    ws::MakeDirectories(delivery);
    ws::WriteFile(delivery + "\\data.vor", Configuration(trial + 1));

    const std::vector<Outcome> outcomes = RunUpdatersTogether(2, updater, updater + " SILENT", delivery);
    std::string problems;
    for (const Outcome& outcome : outcomes) {
      if (!outcome.ended) problems += Unfinished(outcome) + "\n";
      if (outcome.ended && outcome.exitCode != 0) problems += "exit code " + std::to_string(outcome.exitCode) + "\n";
      for (const Box& box : outcome.boxes) problems += "box \"" + box.caption + "\": " + box.text + "\n";
    }
    if (ws::ReadFile(installed) != Configuration(trial + 1)) problems += "the delivery is not installed whole\n";
    for (const char* leftover : {"\\instfire.new", "\\instfire.bak"}) {
      if (ws::FileExists(kToolDirectory + std::string(leftover))) problems += std::string(leftover + 1) + " left\n";
    }
    if (ws::FileExists(ws::kStagingFile)) problems += "staging file left\n";
    // One of the two installed it and restarted the tool; the other found it
    // up to date.
    const std::size_t starts = ws::ToolRecord()["commandline"].size();
    if (starts != 1) problems += "the tool was started " + std::to_string(starts) + " times\n";
    EXPECT_TRUE(problems.empty()) << problems;
    if (problems.empty()) ++updated;
  }
  std::printf("runs at the same time: %d of %d trials updated, with no failure shown\n", updated, kTrials);
}

}  // namespace
