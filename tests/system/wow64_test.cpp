// The shipped 32-bit Updater.exe as 64-bit Windows runs it, under WoW64: it
// reads HKLM\SOFTWARE through the 32-bit view (HKLM\SOFTWARE\WOW6432Node),
// shares the autostart key with 64-bit programs, and may restart a 64-bit
// firewall tool. These rows need a 64-bit prefix with both Wine halves; this
// program is itself 32-bit, so each row writes the registry in the view the
// row names.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "ready_workstation.h"
#include "updater_driver.h"
#include "workstation.h"

namespace {

namespace ws = Workstation;
using namespace ReadyWorkstation;

const std::string kToolCommandLine = std::string(kToolProgramOnC) + " --exit=3 /rules all";
// The 64-bit system folder as a 32-bit program names it.
const char* const kReg64 = "C:\\windows\\sysnative\\reg.exe";

enum class Registered { ByThisProgram, By64BitReg };
enum class Tool { Bits32, Bits64 };

struct Row {
  const char* name;
  REGSAM platformView;  // where Platform = ZEMO is written, and only there
  Registered registered = Registered::ByThisProgram;
  Tool tool = Tool::Bits32;
  bool updated = true;  // a whole update; else the run ends as on a machine that is not a ZEMO platform
};
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row kRows[] = {
    {.name = "PlatformIn32BitView", .platformView = KEY_WOW64_32KEY},
    {.name = "PlatformIn64BitViewOnly", .platformView = KEY_WOW64_64KEY, .updated = false},
    // The autostart key is shared between the views: a 64-bit program's entry is the one the run reads.
    {.name = "AutostartWrittenBy64BitReg", .platformView = KEY_WOW64_32KEY, .registered = Registered::By64BitReg},
    {.name = "Tool64Bit", .platformView = KEY_WOW64_32KEY, .tool = Tool::Bits64},
};

bool UnderWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// The machine type in a program's PE header.
WORD MachineOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char dos[64] = {};
  if (!file.read(dos, sizeof dos)) return 0;
  const DWORD peOffset = *reinterpret_cast<const DWORD*>(dos + 0x3c);
  char header[6] = {};
  if (!file.seekg(peOffset).read(header, sizeof header)) return 0;
  return *reinterpret_cast<const WORD*>(header + 4);
}

// Runs a command line to its end; its exit code, or ~0u when it could not start.
DWORD RunToEnd(const std::string& commandLine) {
  const RunOutcome outcome = RunUpdater("", commandLine, "");
  return outcome.ended ? outcome.exitCode : ~0u;
}

class Wow64 : public testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() { ws::Prepare(WindowsPathOf(UPDATER_PATH)); }
  static void TearDownTestSuite() { ws::Dismantle(); }
  void SetUp() override {
    ASSERT_TRUE(UnderWow64()) << "these rows need a 64-bit prefix: this 32-bit program does not run under WoW64";
    ws::Clear();
  }
  void TearDown() override { ws::Clear(); }
};

TEST_P(Wow64, ReadsTheViewsAsWindows) {
  const Row& row = GetParam();
  SCOPED_TRACE(row.name);
  ws::SetPlatform(REG_SZ, std::string("ZEMO") + '\0', row.platformView);
  const REGSAM otherView = row.platformView == KEY_WOW64_32KEY ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
  ASSERT_FALSE(ws::PlatformKeyExists(otherView)) << "the set-up wrote both views";

  if (row.registered == Registered::By64BitReg) {
    ASSERT_EQ(MachineOf("C:\\windows\\sysnative\\reg.exe"), IMAGE_FILE_MACHINE_AMD64) << kReg64 << " is not 64-bit";
    ASSERT_EQ(RunToEnd(std::string(kReg64) + " add HKCU\\" + ws::kAutostartKey + " /v Firewall.exe /d \"" +
                       kToolCommandLine + "\" /f"),
              0u);
  } else {
    ws::SetToolCommandLine(REG_SZ, kToolCommandLine + '\0');
  }
  ws::MakeDirectories(kToolOnC);
  ws::InstallTool(WindowsPathOf(row.tool == Tool::Bits64 ? STANDIN64_PATH : STANDIN_PATH), kToolOnC);
  const std::string installed = std::string(kToolOnC) + "\\instfire.ini";
  ws::WriteFile(installed, kInstalledV1);
  const std::string caseDirectory = ws::CaseDirectory(row.name);
  ws::MakeDirectories(caseDirectory);
  ws::WriteFile(caseDirectory + "\\data.vor", kDeliveredV5);

  const RunOutcome outcome = RunUpdater(ws::PlainUpdater(), ws::PlainUpdater(), caseDirectory);

  ASSERT_TRUE(outcome.ended) << Unfinished(outcome);
  EXPECT_EQ(outcome.exitCode, 0u);
  EXPECT_FALSE(ws::FileExists(ws::kStagingFile)) << "staging file left";
  auto record = ws::ToolRecord();
  if (row.updated) {
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].caption, kFinished.caption);
    EXPECT_EQ(outcome.boxes[0].text, kFinished.text);
    EXPECT_EQ(ws::ReadFile(installed), kDeliveredV5) << "installed configuration";
    EXPECT_EQ(record["commandline"], std::vector<std::string>{kToolCommandLine});
    EXPECT_EQ(record["cwd"], std::vector<std::string>{kToolOnC});
    EXPECT_EQ(record["bits"], std::vector<std::string>{row.tool == Tool::Bits64 ? "64" : "32"});
    ASSERT_EQ(record["ended"].size(), 1u) << "the tool did not end";
    EXPECT_GE(static_cast<long>(outcome.boxes[0].shownAt - std::stoul(record["ended"][0])), 0)
        << "the notice came before the tool ended";
    // The run read the 32-bit view and left the 64-bit one alone.
    EXPECT_FALSE(ws::PlatformKeyExists(KEY_WOW64_64KEY)) << "HKLM\\SOFTWARE\\VORDA made in the 64-bit view";
  } else {
    for (const Box& shown : outcome.boxes) ADD_FAILURE() << "showed " << shown.caption << ": " << shown.text;
    EXPECT_EQ(ws::ReadFile(installed), kInstalledV1) << "installed configuration";
    EXPECT_TRUE(record.empty()) << "the tool was started: " << ws::ReadFile(ws::kRecord);
    // What the run looked at: the 32-bit view, where its full-access open
    // made the key, empty, beside the 64-bit view's untouched value.
    DWORD values = ~0u;
    EXPECT_TRUE(ws::PlatformKeyExists(KEY_WOW64_32KEY, &values)) << "no HKLM\\SOFTWARE\\WOW6432Node\\VORDA";
    EXPECT_EQ(values, 0u) << "HKLM\\SOFTWARE\\WOW6432Node\\VORDA holds values";
    unique_hkey literal;
    EXPECT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node\\VORDA", 0, KEY_READ | KEY_WOW64_64KEY, literal.put()),
        ERROR_SUCCESS)
        << "the 32-bit view's key is not HKLM\\SOFTWARE\\WOW6432Node\\VORDA";
    EXPECT_EQ(ws::PlatformIn(KEY_WOW64_64KEY), "ZEMO") << "the 64-bit view's value changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Views, Wow64, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
