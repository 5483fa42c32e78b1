// A run killed after each of its changes to the files in turn, as a crash or
// a power cut stops it, then a whole second run: with a delivery, without
// one, and with an older one. A delivery with marks passes them to the
// staging copy until the run clears them: killed in between, the run leaves
// C:\data.ini marked. At every stop the configuration is the old or
// the new one whole, or the old one whole under the backup name; after the
// second run the newest configuration that was ever whole is in place, whole,
// with nothing beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "workstation.h"

namespace {

const char* const kDelivery = Path::Delivery;
const char* const kInstalled = Path::Installed;
const char* const kBackup = Path::Backup;

std::string Describe(const Files& files) {
  std::string text;
  for (const auto& [path, file] : files) {
    const int version = VersionOf({file.bytes});
    text += "  " + path + ": " + (version >= 0 ? "version " + std::to_string(version) : "cut or mixed") +
            (file.attributes != FILE_ATTRIBUTE_NORMAL ? ", marks " + std::to_string(file.attributes) : "") + "\n";
  }
  return text;
}

struct Start {
  const char* name;
  int installed;                                // 0: no configuration installed yet
  DWORD deliveryMarks = FILE_ATTRIBUTE_NORMAL;  // of every delivery, the second run's too
  friend void PrintTo(const Start& start, std::ostream* os) { *os << start.name; }
};

const Start kStarts[] = {
    {.name = "WithAnInstalledConfiguration", .installed = 3},
    {.name = "WithNothingInstalled", .installed = 0},
    {.name = "WithAReadOnlyDelivery", .installed = 3, .deliveryMarks = FILE_ATTRIBUTE_READONLY},
    {.name = "WithAHiddenReadOnlyDelivery",
     .installed = 0,
     .deliveryMarks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
};

FakeFile Delivered(const Start& start, int version) {
  FakeFile file = Configuration(version);
  file.attributes = start.deliveryMarks;
  return file;
}

struct SecondRun {
  const char* name;
  int delivered;  // 0: nothing delivered
};

const SecondRun kSecondRuns[] = {{"the same delivery", 4}, {"no delivery", 0}, {"an older delivery", 2}};

class KilledRun : public testing::TestWithParam<Start> {};

TEST_P(KilledRun, LeavesAWholeConfigurationAndTheNextRunPutsItRight) {
  const Start& start = GetParam();
  Files before = {{kDelivery, Delivered(start, 4)}};
  if (start.installed != 0) before[kInstalled] = Configuration(start.installed);

  // The whole run once, to know its changes.
  ArrangeWorkstation(before);
  ASSERT_FALSE(RunOnce("SILENT"));
  const std::vector<std::string> changes = Fake().changeLog;
  ASSERT_FALSE(changes.empty());
  ASSERT_EQ(VersionOf(Fake().files[kInstalled]), 4) << "the run without a kill installs the delivery";

  int stops = 0, secondRuns = 0;
  for (int stop = 1; stop <= static_cast<int>(changes.size()); ++stop) {
    SCOPED_TRACE("killed after change " + std::to_string(stop) + ": " + changes[stop - 1]);
    ArrangeWorkstation(before);
    Fake().stopAfterChanges = stop;
    ASSERT_TRUE(RunOnce("SILENT"));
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
      if (second.delivered != 0) files[kDelivery] = Delivered(start, second.delivered);
      ArrangeWorkstation(files);
      ASSERT_FALSE(RunOnce("SILENT"));
      ++secondRuns;
      EXPECT_TRUE(Fake().boxes.empty()) << Fake().boxes.front().text;

      Files expected;
      if (second.delivered != 0) expected[kDelivery] = Delivered(start, second.delivered);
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

}  // namespace
