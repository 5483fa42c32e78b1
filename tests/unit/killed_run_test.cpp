// A run killed after each of its changes to the files in turn, as a crash or
// a power cut stops it, then a whole second run: with a delivery, without
// one, and with an older one. At every stop the configuration is the old or
// the new one whole, or the old one whole under the backup name; after the
// second run the newest configuration that was ever whole is in place, whole,
// with nothing beside it.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "fake_win32.h"
#include "update/run_guard.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLineTail, int showCommand);

namespace {

using Files = std::map<std::string, FakeFile>;

const char* const kDelivery = ".\\data.vor";
const char* const kInstalled = "C:\\APP\\FIREWALL\\instfire.ini";
const char* const kBackup = "C:\\APP\\FIREWALL\\instfire.bak";

// Each version its own rules, so that a file cut or mixed shows.
FakeFile Configuration(int version) {
  std::string text = "[VERSION]\r\nVERSION=" + std::to_string(version) + "\r\n[RULES]\r\n";
  for (int rule = 0; rule < version; ++rule)
    text += "allow" + std::to_string(rule) + "=tcp:" + std::to_string(version) + "\r\n";
  return {text};
}

int VersionOf(const FakeFile& file) {
  for (int version = 0; version < 10; ++version) {
    if (file == Configuration(version)) return version;
  }
  return -1;  // not a whole configuration
}

void ArrangeWorkstation(const Files& files) {
  ResetFake();
  Fake().modelFiles = true;
  Fake().keys["HKLM\\SOFTWARE\\VORDA"]["Platform"] = {REG_SZ, std::string("ZEMO") + '\0'};
  Fake().keys["HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"]["Firewall.exe"] = {
      REG_SZ, std::string("C:\\APP\\FIREWALL\\Firewall.exe") + '\0'};
  Fake().files = files;
}

// One run of the program, as the process frame calls it; true when it was
// killed on the way.
bool RunOnce() {
  TApplication application(nullptr);
  Application = &application;
  char tail[] = "SILENT";
  bool killed = false;
  try {
    WinMain(nullptr, nullptr, tail, 0);
  } catch (const RunKilled&) {
    killed = true;
  }
  Application = nullptr;
  return killed;
}

std::string Describe(const Files& files) {
  std::string text;
  for (const auto& [path, file] : files) {
    text += "  " + path + ": " +
            (VersionOf(file) >= 0 ? "version " + std::to_string(VersionOf(file)) : "cut or mixed") + "\n";
  }
  return text;
}

struct Start {
  const char* name;
  int installed;  // 0: no configuration installed yet
};

const Start kStarts[] = {{"WithAnInstalledConfiguration", 3}, {"WithNothingInstalled", 0}};

struct SecondRun {
  const char* name;
  int delivered;  // 0: nothing delivered
};

const SecondRun kSecondRuns[] = {{"the same delivery", 4}, {"no delivery", 0}, {"an older delivery", 2}};

class KilledRun : public testing::TestWithParam<Start> {};

TEST_P(KilledRun, LeavesAWholeConfigurationAndTheNextRunPutsItRight) {
  const Start& start = GetParam();
  Files before = {{kDelivery, Configuration(4)}};
  if (start.installed != 0) before[kInstalled] = Configuration(start.installed);

  // The whole run once, to know its changes.
  ArrangeWorkstation(before);
  ASSERT_FALSE(RunOnce());
  const std::vector<std::string> changes = Fake().changeLog;
  ASSERT_FALSE(changes.empty());
  ASSERT_EQ(VersionOf(Fake().files[kInstalled]), 4) << "the run without a kill installs the delivery";

  int stops = 0, secondRuns = 0;
  for (int stop = 1; stop <= static_cast<int>(changes.size()); ++stop) {
    SCOPED_TRACE("killed after change " + std::to_string(stop) + ": " + changes[stop - 1]);
    ArrangeWorkstation(before);
    Fake().stopAfterChanges = stop;
    ASSERT_TRUE(RunOnce());
    ++stops;
    const Files atStop = Fake().files;

    // What the firewall tool finds at its next start, or the one copy left.
    const bool inPlace = atStop.count(kInstalled) != 0;
    const bool aside = atStop.count(kBackup) != 0;
    if (inPlace) {
      const int version = VersionOf(atStop.at(kInstalled));
      EXPECT_TRUE(version == 4 || (version == start.installed && version != 0)) << Describe(atStop);
    } else if (start.installed != 0) {
      ASSERT_TRUE(aside) << "the old configuration is gone\n" << Describe(atStop);
      EXPECT_EQ(VersionOf(atStop.at(kBackup)), start.installed) << Describe(atStop);
    }
    // The newest configuration that is whole at this stop, in place or aside.
    const int whole = inPlace ? VersionOf(atStop.at(kInstalled)) : aside ? VersionOf(atStop.at(kBackup)) : 0;

    for (const SecondRun& second : kSecondRuns) {
      SCOPED_TRACE(std::string("then a whole run with ") + second.name);
      Files files = atStop;
      files.erase(kDelivery);
      if (second.delivered != 0) files[kDelivery] = Configuration(second.delivered);
      ArrangeWorkstation(files);
      ASSERT_FALSE(RunOnce());
      ++secondRuns;
      EXPECT_TRUE(Fake().boxes.empty()) << Fake().boxes.front().text;

      Files expected;
      if (second.delivered != 0) expected[kDelivery] = Configuration(second.delivered);
      const int newest = std::max(whole, second.delivered);
      if (newest != 0) expected[kInstalled] = Configuration(newest);
      EXPECT_EQ(Fake().files, expected) << "at the stop:\n" << Describe(atStop) << "after:\n" << Describe(Fake().files);
    }
  }
  std::cout << "killed runs over the doubles, " << start.name << ": " << stops << " stops, " << secondRuns
            << " second runs\n";
}

INSTANTIATE_TEST_SUITE_P(Matrix, KilledRun, testing::ValuesIn(kStarts),
                         [](const testing::TestParamInfo<Start>& info) { return std::string(info.param.name); });

// The guard: a descriptor that lets every user wait on it and release it, a
// name in the global namespace, and only the rights a run needs, so that a
// guard another user's run made opens too; held also when abandoned.
struct GuardCase {
  const char* name;
  DWORD waited;
  bool held;
};

const GuardCase kGuardCases[] = {
    {"Free", WAIT_OBJECT_0, true},
    {"AbandonedByAKilledRun", WAIT_ABANDONED, true},
    {"KeptPastTheLimit", WAIT_TIMEOUT, false},
    {"WaitFailed", WAIT_FAILED, false},
};

TEST(RunGuardCalls, TakesAndReleasesTheGlobalGuard) {
  for (const GuardCase& c : kGuardCases) {
    SCOPED_TRACE(c.name);
    ResetFake();
    Fake().guardWait = c.waited;
    {
      RunGuard guard;
      EXPECT_EQ(guard.Take("Global\\ZemoFirewallUpdater", 1234), c.held);
      guard.Release();
      guard.Release();
    }
    std::vector<std::string> expected = {
        "ConvertStringSecurityDescriptorToSecurityDescriptorA D:(A;;0x00100001;;;WD) 1 NULL",
        "CreateMutexExA descriptor 0x600 Global\\ZemoFirewallUpdater 0 0x100001",
        "LocalFree 0x600",
        "WaitForSingleObject 0x500 1234",
    };
    if (c.held) expected.push_back("ReleaseMutex 0x500");
    expected.push_back("CloseHandle 0x500");
    EXPECT_EQ(Fake().guardCalls, expected);
  }
}

// The run lets the guard go before it starts the firewall tool, which may run
// for as long as it likes.
TEST(RunGuardCalls, ReleasedBeforeTheToolStarts) {
  ArrangeWorkstation({{kDelivery, Configuration(4)}, {kInstalled, Configuration(3)}});
  ASSERT_FALSE(RunOnce());
  EXPECT_EQ(Fake().guardCalls.back(), "CloseHandle 0x500");
  EXPECT_EQ(Fake().guardCalls.at(Fake().guardCalls.size() - 2), "ReleaseMutex 0x500");
  EXPECT_EQ(Fake().startedCommandLine, "C:\\APP\\FIREWALL\\Firewall.exe");
}

}  // namespace
