// The update run over recorded operations: which operations it calls, in
// which order, with which arguments, and what each outcome leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/run.h"

namespace {

struct Machine {
  std::string platform = "ZEMO";
  std::string toolCommandLine = "C:\\APP\\FIREWALL\\Firewall.exe";
  int32_t installedVersion = 1;
  int32_t deliveredVersion = 2;
  bool stagingCopyFails = false;
  bool installFails = false;
  bool startFails = false;
  bool platformThrows = false;
  bool toolThrows = false;
  bool versionThrowsOutOfMemory = false;
  bool throwsForeign = false;
  bool guardTaken = true;
  Settled settled;
};

class RecordingOperations : public UpdateOperations {
 public:
  explicit RecordingOperations(Machine machine) : m(std::move(machine)) {}
  std::vector<std::string> calls;
  Machine m;

  AnsiString ReadLocalMachineString(const AnsiString& key, const AnsiString& valueName) override {
    calls.push_back("ReadLocalMachineString " + key.str() + " " + valueName.str());
    if (m.platformThrows)
      throw ERegistryException("Type de donn\xE9"
                               "es incorrect pour 'Platform'");
    if (m.throwsForeign) throw 42;
    return m.platform.c_str();
  }
  AnsiString ReadCurrentUserString(const AnsiString& key, const AnsiString& valueName) override {
    calls.push_back("ReadCurrentUserString " + key.str() + " " + valueName.str());
    if (m.toolThrows)
      throw ERegistryException("Type de donn\xE9"
                               "es incorrect pour 'Firewall.exe'");
    return m.toolCommandLine.c_str();
  }
  int32_t ReadVersionStamp(const AnsiString& path) override {
    calls.push_back("ReadVersionStamp " + path.str());
    if (m.versionThrowsOutOfMemory) throw EOutOfMemory("M\xE9moire insuffisante");
    return path == "C:\\data.ini" ? m.deliveredVersion : m.installedVersion;
  }
  bool CopyReplacing(const AnsiString& source, const AnsiString& target) override {
    calls.push_back("Copy " + source.str() + " " + target.str());
    return !m.stagingCopyFails;
  }
  bool InstallWhole(const AnsiString& source, const AnsiString& target, const AnsiString& workFile,
                    const AnsiString& backupFile) override {
    calls.push_back("Install " + source.str() + " " + target.str() + " " + workFile.str() + " " + backupFile.str());
    return !m.installFails;
  }
  bool TakeRunGuard() override {
    calls.push_back("TakeRunGuard");
    return m.guardTaken;
  }
  void ReleaseRunGuard() override { calls.push_back("ReleaseRunGuard"); }
  Settled SettleInterruptedInstall(const AnsiString& target, const AnsiString& workFile,
                                   const AnsiString& backupFile) override {
    calls.push_back("Settle " + target.str() + " " + workFile.str() + " " + backupFile.str());
    return m.settled;
  }
  void ResetAttributes(const AnsiString& path) override { calls.push_back("ResetAttributes " + path.str()); }
  void DeleteStagingFile(const AnsiString& path) override { calls.push_back("Delete " + path.str()); }
  bool RunAndWait(const AnsiString& commandLine, const AnsiString& workingDirectory) override {
    calls.push_back("RunAndWait " + commandLine.str() + " | " + workingDirectory.str());
    return !m.startFails;
  }
  void ShowInformation(const AnsiString& text) override { calls.push_back("ShowInformation " + text.str()); }
  void ShowFailure(const Exception& exception) override { calls.push_back("ShowFailure " + exception.Message.str()); }
};

const std::string kPlatform = "ReadLocalMachineString SOFTWARE\\VORDA\\ Platform";
const std::string kStage = "Copy .\\data.vor C:\\data.ini";
const std::string kReset = "ResetAttributes C:\\data.ini";
const std::string kTool = "ReadCurrentUserString Software\\Microsoft\\Windows\\CurrentVersion\\Run\\ Firewall.exe";
const std::string kDelete = "Delete C:\\data.ini";
const std::string kReadDelivered = "ReadVersionStamp C:\\data.ini";
const std::string kGuard = "TakeRunGuard";
const std::string kRelease = "ReleaseRunGuard";
const std::string kSettle =
    "Settle C:\\APP\\FIREWALL\\instfire.ini C:\\APP\\FIREWALL\\instfire.new C:\\APP\\FIREWALL\\instfire.bak";

struct RunCase {
  const char* name;
  Machine machine;
  const char* tail;
  std::vector<std::string> calls;
  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

Machine With(void (*change)(Machine&)) {
  Machine machine;
  change(machine);
  return machine;
}

const std::vector<std::string> kUpdated = {kPlatform,
                                           kGuard,
                                           kStage,
                                           kReset,
                                           kTool,
                                           kSettle,
                                           "ReadVersionStamp C:\\APP\\FIREWALL\\instfire.ini",
                                           kReadDelivered,
                                           "Install C:\\data.ini C:\\APP\\FIREWALL\\instfire.ini "
                                           "C:\\APP\\FIREWALL\\instfire.new C:\\APP\\FIREWALL\\instfire.bak",
                                           kDelete,
                                           kRelease,
                                           "RunAndWait C:\\APP\\FIREWALL\\Firewall.exe | C:\\APP\\FIREWALL\\"};

std::vector<std::string> Plus(std::vector<std::string> calls, const std::string& last) {
  calls.push_back(last);
  return calls;
}

const RunCase kRunCases[] = {
    {"NotZemo", With([](Machine& m) { m.platform = "OTHER"; }), "", {kPlatform}},
    {"ZemoInLowerCase", With([](Machine& m) { m.platform = "zemo"; }), "", {kPlatform}},
    {"ZemoWithTrailingBlank", With([](Machine& m) { m.platform = "ZEMO "; }), "", {kPlatform}},
    {"PlatformMissing", With([](Machine& m) { m.platform = ""; }), "", {kPlatform}},
    {"NotZemoQuiet", With([](Machine& m) { m.platform = "OTHER"; }), "SILENT", {kPlatform}},
    {"ToolNotRegistered",
     With([](Machine& m) { m.toolCommandLine = ""; }),
     "",
     {kPlatform, kGuard, kStage, kReset, kTool, kDelete, kRelease, "ShowInformation PC Configuration Error"}},
    {"ToolNotRegisteredQuiet",
     With([](Machine& m) { m.toolCommandLine = ""; }),
     "silent",
     {kPlatform, kGuard, kStage, kReset, kTool, kDelete, kRelease}},
    {"ToolNotRegisteredNothingDelivered",
     With([](Machine& m) {
       m.toolCommandLine = "";
       m.stagingCopyFails = true;
     }),
     "",
     {kPlatform, kGuard, kStage, kReset, kTool, kDelete, kRelease, "ShowInformation PC Configuration Error"}},
    {"EqualVersionsAreUpToDate",
     With([](Machine& m) { m.deliveredVersion = 1; }),
     "",
     {kPlatform, kGuard, kStage, kReset, kTool, kSettle, "ReadVersionStamp C:\\APP\\FIREWALL\\instfire.ini",
      kReadDelivered, kDelete, kRelease}},
    {"OlderDeliveredIsUpToDate",
     With([](Machine& m) { m.deliveredVersion = -5; }),
     "",
     {kPlatform, kGuard, kStage, kReset, kTool, kSettle, "ReadVersionStamp C:\\APP\\FIREWALL\\instfire.ini",
      kReadDelivered, kDelete, kRelease}},
    {"Updated", Machine{}, "", Plus(kUpdated, "ShowInformation Update Firewall finished")},
    {"UpdatedQuiet", Machine{}, "SILENT", kUpdated},
    {"UpdatedQuietMixedCase", Machine{}, "SiLeNt", kUpdated},
    {"TrailingBlankIsNotQuiet", Machine{}, "SILENT ", Plus(kUpdated, "ShowInformation Update Firewall finished")},
    {"NegativeInstalledAgainstNoStamp", With([](Machine& m) {
       m.installedVersion = -1;
       m.deliveredVersion = 0;
     }),
     "SILENT", kUpdated},
    {"OnlyTheFirstCharacterNamesTheDrive",
     With([](Machine& m) { m.toolCommandLine = "E:\\Other\\Firewall.exe -q"; }),
     "SILENT",
     {kPlatform, kGuard, kStage, kReset, kTool,
      "Settle E:\\APP\\FIREWALL\\instfire.ini E:\\APP\\FIREWALL\\instfire.new E:\\APP\\FIREWALL\\instfire.bak",
      "ReadVersionStamp E:\\APP\\FIREWALL\\instfire.ini", kReadDelivered,
      "Install C:\\data.ini E:\\APP\\FIREWALL\\instfire.ini E:\\APP\\FIREWALL\\instfire.new "
      "E:\\APP\\FIREWALL\\instfire.bak",
      kDelete, kRelease, "RunAndWait E:\\Other\\Firewall.exe -q | E:\\APP\\FIREWALL\\"}},
    {"QuotedCommandLineTakesTheLetterAfterTheMark",
     With([](Machine& m) { m.toolCommandLine = "\"D:\\APP\\FIREWALL\\Firewall.exe\" -q"; }),
     "SILENT",
     {kPlatform, kGuard, kStage, kReset, kTool,
      "Settle D:\\APP\\FIREWALL\\instfire.ini D:\\APP\\FIREWALL\\instfire.new D:\\APP\\FIREWALL\\instfire.bak",
      "ReadVersionStamp D:\\APP\\FIREWALL\\instfire.ini", kReadDelivered,
      "Install C:\\data.ini D:\\APP\\FIREWALL\\instfire.ini D:\\APP\\FIREWALL\\instfire.new "
      "D:\\APP\\FIREWALL\\instfire.bak",
      kDelete, kRelease, "RunAndWait \"D:\\APP\\FIREWALL\\Firewall.exe\" -q | D:\\APP\\FIREWALL\\"}},
    {"StaleStagingFileIsNeverInstalled",
     With([](Machine& m) { m.stagingCopyFails = true; }),
     "",
     {kPlatform, kGuard, kStage, kReset, kTool, kSettle, kDelete, kRelease}},
    {"InstallCopyFailureIsReported", With([](Machine& m) { m.installFails = true; }), "SILENT",
     Plus(kUpdated,
          "ShowFailure The firewall configuration could not be installed to C:\\APP\\FIREWALL\\instfire.ini")},
    {"StartFailureIsReported", With([](Machine& m) { m.startFails = true; }), "",
     Plus(kUpdated, "ShowFailure The firewall tool could not be started: C:\\APP\\FIREWALL\\Firewall.exe")},
    {"BothFailuresInOneDisplay", With([](Machine& m) {
       m.installFails = true;
       m.startFails = true;
     }),
     "",
     Plus(kUpdated,
          "ShowFailure The firewall configuration could not be installed to C:\\APP\\FIREWALL\\instfire.ini\r\n"
          "The firewall tool could not be started: C:\\APP\\FIREWALL\\Firewall.exe")},
    {"PlatformOfWrongTypeFailsBeforeAnyFile",
     With([](Machine& m) { m.platformThrows = true; }),
     "SILENT",
     {kPlatform, "ShowFailure Type de donn\xE9"
                 "es incorrect pour 'Platform'"}},
    {"ToolOfWrongTypeLeavesTheStagingFile",
     With([](Machine& m) { m.toolThrows = true; }),
     "SILENT",
     {kPlatform, kGuard, kStage, kReset, kTool, kRelease,
      "ShowFailure Type de donn\xE9"
      "es incorrect pour 'Firewall.exe'"}},
    {"OutOfMemoryInAVersionRead",
     With([](Machine& m) { m.versionThrowsOutOfMemory = true; }),
     "SILENT",
     {kPlatform, kGuard, kStage, kReset, kTool, kSettle, "ReadVersionStamp C:\\APP\\FIREWALL\\instfire.ini", kRelease,
      "ShowFailure M\xE9moire insuffisante"}},
    // Another run keeps the guard past the limit: nothing staged, read or shown.
    {"GuardKeptByAnotherRun", With([](Machine& m) { m.guardTaken = false; }), "", {kPlatform, kGuard}},
    {"GuardKeptToolNotRegistered",
     With([](Machine& m) {
       m.guardTaken = false;
       m.toolCommandLine = "";
     }),
     "",
     {kPlatform, kGuard}},
    // What a killed run left cannot be settled: nothing is compared or
    // installed, the tool is not started, and the failure names the path.
    {"FolderWhereTheConfigurationBelongs",
     With([](Machine& m) {
       m.settled = {Settled::FolderInTheWay, "C:\\APP\\FIREWALL\\instfire.ini"};
     }),
     "SILENT",
     {kPlatform, kGuard, kStage, kReset, kTool, kSettle, kDelete, kRelease,
      "ShowFailure The firewall configuration could not be installed to C:\\APP\\FIREWALL\\instfire.ini\r\n"
      "A folder is in the way: C:\\APP\\FIREWALL\\instfire.ini"}},
    {"BackupThatCannotBePutBack",
     With([](Machine& m) {
       m.settled = {Settled::BackupKept, "C:\\APP\\FIREWALL\\instfire.bak"};
       m.stagingCopyFails = true;
     }),
     "SILENT",
     {kPlatform, kGuard, kStage, kReset, kTool, kSettle, kDelete, kRelease,
      "ShowFailure The firewall configuration could not be installed to C:\\APP\\FIREWALL\\instfire.ini\r\n"
      "The previous configuration could not be put back in place; its only copy is "
      "C:\\APP\\FIREWALL\\instfire.bak"}},
};

class RunOutcome : public testing::TestWithParam<RunCase> {};

TEST_P(RunOutcome, CallsTheOperationsInOrderAndReturnsZero) {
  const RunCase& c = GetParam();
  RecordingOperations operations(c.machine);
  EXPECT_EQ(RunUpdate(c.tail, operations), 0);
  EXPECT_EQ(operations.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, RunOutcome, testing::ValuesIn(kRunCases),
                         [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(RunFailure, AnExceptionOutsideTheFamilyLeavesTheRun) {
  RecordingOperations operations(With([](Machine& m) { m.throwsForeign = true; }));
  EXPECT_THROW(RunUpdate("", operations), int);
  EXPECT_EQ(operations.calls, std::vector<std::string>{kPlatform});
}

}  // namespace
