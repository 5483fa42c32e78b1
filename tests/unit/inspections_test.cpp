// What the workstation check learns of a workstation without changing it:
// the registry value as a run of this account reads it, and what a killed
// install left beside the configuration. Each inspection must find what the
// run itself then finds, and leave the registry and the files as they were.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "classlib/SysUtils.h"
#include "fake_win32.h"
#include "update/install.h"
#include "update/registry_lookups.h"

namespace {

const char* const kVorda = "HKLM\\SOFTWARE\\VORDA";
const FakeRegistryValue kZemo{REG_SZ, std::string("ZEMO", 5)};

using Keys = std::map<std::string, std::map<std::string, FakeRegistryValue>>;

const REGSAM kEverything = 0xFFFFFFFFu;

// What the inspection finds: by default the key there, opened with full
// access, and nothing read.
struct RegistryCase {
  const char* name;
  Keys keys;
  REGSAM granted = kEverything;  // the rights this account is granted on every key
  bool keyExists = true, fullAccess = true, mayCreate = false;
  const char* runReads = "";
  friend void PrintTo(const RegistryCase& c, std::ostream* os) { *os << c.name; }
};

const Keys kPlatformSet = {{"HKLM\\SOFTWARE", {}}, {kVorda, {{"Platform", kZemo}}}};

const RegistryCase kRegistryCases[] = {
    {.name = "Administrator", .keys = kPlatformSet, .runReads = "ZEMO"},
    // A standard user may read HKLM\SOFTWARE\VORDA but a run asks for full
    // access, is refused, and takes the platform for absent.
    {.name = "StandardUser", .keys = kPlatformSet, .granted = KEY_READ, .fullAccess = false},
    {.name = "KeyMissing",
     .keys = {{"HKLM\\SOFTWARE", {}}},
     .keyExists = false,
     .fullAccess = false,
     .mayCreate = true},
    {.name = "KeyMissingStandardUser",
     .keys = {{"HKLM\\SOFTWARE", {}}},
     .granted = KEY_READ,
     .keyExists = false,
     .fullAccess = false},
    // RegCreateKeyExA makes the whole path below the nearest key there.
    {.name = "PathMissing", .keys = {}, .keyExists = false, .fullAccess = false, .mayCreate = true},
    {.name = "ValueMissing", .keys = {{"HKLM\\SOFTWARE", {}}, {kVorda, {}}}},
};

std::string CaseName(const testing::TestParamInfo<RegistryCase>& info) { return info.param.name; }

std::string Listed(const Keys& keys) {
  std::string listed;
  for (const auto& [key, values] : keys) {
    listed += key + "\n";
    for (const auto& [name, value] : values)
      listed += "  " + name + " " + std::to_string(value.type) + " " + value.data + "\n";
  }
  return listed;
}

class RegistryInspection : public testing::TestWithParam<RegistryCase> {};

TEST_P(RegistryInspection, FindsWhatTheRunReadsAndChangesNothing) {
  const RegistryCase& c = GetParam();
  ResetFake();
  Fake().keys = c.keys;
  Fake().grantedAccess = c.granted;

  const StringValueSeen seen = InspectRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\VORDA\\", "Platform");
  EXPECT_EQ(Listed(Fake().keys), Listed(c.keys)) << "the inspection changed the registry";
  EXPECT_EQ(Fake().openHandles, 0);
  EXPECT_EQ(seen.keyExists, c.keyExists);
  EXPECT_EQ(seen.fullAccess, c.fullAccess);
  EXPECT_EQ(seen.mayCreate, c.mayCreate);
  EXPECT_EQ(seen.text, c.runReads);

  EXPECT_EQ(ReadLocalMachineString("SOFTWARE\\VORDA\\", "Platform"), seen.text);
  // Where the check says a run may create the key, the run did.
  if (c.mayCreate) {
    EXPECT_EQ(Fake().keys.count(kVorda), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Accounts, RegistryInspection, testing::ValuesIn(kRegistryCases), CaseName);

// A value of another type raises the run's own failure, text and all, where
// a run would read it; where this account may not open the key, the run
// reads nothing and raises nothing.
TEST(RegistryInspection, RaisesTheRunsFailureForAnotherType) {
  ResetFake();
  Fake().keys = {{"HKLM\\SOFTWARE", {}}, {kVorda, {{"Platform", {REG_DWORD, std::string("\x01\0\0\0", 4)}}}}};
  std::string inspected, run;
  try {
    InspectRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\VORDA\\", "Platform");
  } catch (const ERegistryException& e) {
    inspected = e.Message.str();
  }
  try {
    ReadLocalMachineString("SOFTWARE\\VORDA\\", "Platform");
  } catch (const ERegistryException& e) {
    run = e.Message.str();
  }
  EXPECT_EQ(inspected, "Type de donn\xE9"
                       "es incorrect pour 'Platform'");
  EXPECT_EQ(inspected, run);

  Fake().grantedAccess = KEY_READ;
  EXPECT_EQ(InspectRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\VORDA\\", "Platform").text, "");
}

const char* const kTarget = "E:\\APP\\FIREWALL\\instfire.ini";
const char* const kWork = "E:\\APP\\FIREWALL\\instfire.new";
const char* const kBackup = "E:\\APP\\FIREWALL\\instfire.bak";
const FakeFile kFile{"[VERSION]\r\nVERSION=3\r\n"};
const FakeFile kReadOnly{"[VERSION]\r\nVERSION=3\r\n", FILE_ATTRIBUTE_READONLY};
const FakeFile kFolder{"", FILE_ATTRIBUTE_DIRECTORY};

// What the inspection finds: by default nothing left over.
struct LeftoverCase {
  const char* name;
  std::map<std::string, FakeFile> files;
  const char* folderInTheWay = "";
  bool targetReadOnly = false, workFileLeft = false, loneBackup = false, backupReadOnly = false, backupBeside = false;
  friend void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.name; }
};

const LeftoverCase kLeftoverCases[] = {
    {.name = "Nothing", .files = {}},
    {.name = "Frozen", .files = {{kTarget, kReadOnly}}, .targetReadOnly = true},
    {.name = "LoneBackup", .files = {{kBackup, kFile}}, .loneBackup = true},
    {.name = "LoneReadOnlyBackup", .files = {{kBackup, kReadOnly}}, .loneBackup = true, .backupReadOnly = true},
    {.name = "BackupAndWorkFileBeside",
     .files = {{kTarget, kFile}, {kWork, kFile}, {kBackup, kFile}},
     .workFileLeft = true,
     .backupBeside = true},
    // Whatever else lies there, the first folder of the three names stops the run.
    {.name = "FolderAtTarget", .files = {{kTarget, kFolder}, {kBackup, kFolder}}, .folderInTheWay = kTarget},
    {.name = "FolderAtWorkFile", .files = {{kTarget, kFile}, {kWork, kFolder}}, .folderInTheWay = kWork},
    {.name = "FolderAtBackupAlone", .files = {{kBackup, kFolder}}, .folderInTheWay = kBackup},
};

std::string LeftoverName(const testing::TestParamInfo<LeftoverCase>& info) { return info.param.name; }

class LeftoverInspection : public testing::TestWithParam<LeftoverCase> {};

TEST_P(LeftoverInspection, FindsWhatTheSettlingActsOnAndChangesNothing) {
  const LeftoverCase& c = GetParam();
  ResetFake();
  Fake().modelFiles = true;
  Fake().files = c.files;

  const Leftovers found = InspectInterruptedInstall(kTarget, kWork, kBackup);
  EXPECT_EQ(Fake().files, c.files) << "the inspection changed the files";
  EXPECT_EQ(found.folderInTheWay, c.folderInTheWay);
  EXPECT_EQ(found.targetReadOnly, c.targetReadOnly);
  EXPECT_EQ(found.workFileLeft, c.workFileLeft);
  EXPECT_EQ(found.LoneBackup(), c.loneBackup);
  EXPECT_EQ(found.backupReadOnly, c.backupReadOnly);
  EXPECT_EQ(found.BackupBesideTarget(), c.backupBeside);

  // The settling acts on what was found: a folder stops it, a lone backup
  // comes back with its marks, a backup or work file beside a whole
  // configuration goes.
  const Settled settled = SettleInterruptedInstall(kTarget, kWork, kBackup);
  EXPECT_EQ(settled.outcome == Settled::FolderInTheWay, *c.folderInTheWay != '\0');
  if (*c.folderInTheWay != '\0') {
    EXPECT_EQ(settled.path, c.folderInTheWay);
    EXPECT_EQ(Fake().files, c.files);
    return;
  }
  EXPECT_EQ(Fake().files.count(kWork), 0u);
  EXPECT_EQ(Fake().files.count(kBackup), 0u);
  if (c.loneBackup) {
    EXPECT_EQ(Fake().files[kTarget], c.files.at(kBackup));
  }
}

INSTANTIATE_TEST_SUITE_P(ToolFolders, LeftoverInspection, testing::ValuesIn(kLeftoverCases), LeftoverName);

}  // namespace
