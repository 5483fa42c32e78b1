// UpdaterCheck.exe /run and the check's command line: the line of a run says
// what that run did, and is written while the run still waits for its
// restarted tool or for someone to answer its box; a command line the check
// does not know is refused before any check.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "check_run.h"
#include "fleet/outcome.h"
#include "fleet/summary.h"
#include "updater_driver.h"
#include "workstation.h"
// After windows.h, which it does not include itself.
#include <tlhelp32.h>

namespace {

using namespace Workstation;
using namespace CheckRun;

// The stand-in tool, kept running until the case lets it go (the stand-in
// scales its sleep by the tests' time scale itself).
const char* const kToolEvent = "CheckAfterRunToolGoes";
const std::string kResidentTool = std::string("E:\\APP\\FIREWALL\\Firewall.exe --sleep=600000 --until=") + kToolEvent;

std::vector<DWORD> UpdaterProcesses() {
  std::vector<DWORD> found;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (lstrcmpiA(entry.szExeFile, "Updater.exe") == 0) found.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return found;
}

struct FoundBox {
  std::vector<DWORD> runs;
  std::string box;
};
BOOL CALLBACK AnswerRunsBox(HWND window, LPARAM into) {
  auto& found = *reinterpret_cast<FoundBox*>(into);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  if (!IsWindowVisible(window) || std::string(className) != "#32770") return TRUE;
  for (const DWORD run : found.runs) {
    if (run != owner) continue;
    char caption[256] = {}, text[1024] = {};
    GetWindowTextA(window, caption, sizeof caption);
    GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
    found.box = std::string(caption) + ": " + text;
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return FALSE;
  }
  return TRUE;
}

// A box of a run on the screen, "caption: text", answered with OK as its user
// would; empty when none is there.
std::string RunsBox() {
  FoundBox found{UpdaterProcesses(), ""};
  EnumWindows(AnswerRunsBox, reinterpret_cast<LPARAM>(&found));
  return found.box;
}

// What the case left running let go, as its user would: the tool ends, a box
// is answered; then every run has ended.
void LetTheRunsGo() {
  if (const HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, kToolEvent); event != nullptr) {
    SetEvent(event);
    CloseHandle(event);
  }
  for (const DWORD id : UpdaterProcesses()) {
    const HANDLE run = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (run == nullptr) continue;
    const DWORD until = GetTickCount() + ScaledMs(kRunLimitMs);
    while (WaitForSingleObject(run, 200) == WAIT_TIMEOUT && GetTickCount() < until) RunsBox();
    CloseHandle(run);
  }
}

// The check started as a logon script starts it: its output into a file, its
// end awaited (not the output's: the run it leaves waiting has none).
CheckOutput RunCheckIntoFile(const std::string& arguments, const std::string& directory) {
  const std::string path = std::string(kRoot) + "\\check-output.txt";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE file =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateFileA " + path);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = file;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  std::string commandLine = "UpdaterCheck.exe " + arguments;
  const BOOL started = CreateProcessA(CheckProgram().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, directory.c_str(), &startup, &process);
  CloseHandle(file);
  if (!started) throw std::runtime_error("CreateProcessA " + commandLine);
  CheckOutput output;
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &output.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  output.text = ReadFile(path);
  DeleteFileA(path.c_str());
  return output;
}

bool ToolRunning() {
  if (!FileExists(kRecord)) return false;
  const std::string record = ReadFile(kRecord);
  return record.find("started=") != std::string::npos && record.find("ended=") == std::string::npos;
}

// Whether the tool runs, once its record has caught up with what the check
// saw: the check ends as soon as the run's child process is there, which may
// not have written its first line yet, and a tool that ends at once may not
// have written its last. Waits, at most a run's limit, for the record the
// case expects: started, when its run starts the tool, and then ended, when
// the tool does not keep running; a tool that never starts, or never ends,
// is seen at the limit.
bool ToolRunningOnceRecorded(bool expectStarted, bool expectRunning) {
  const DWORD until = GetTickCount() + ScaledMs(kRunLimitMs);
  for (;;) {
    const bool started = FileExists(kRecord) && ReadFile(kRecord).find("started=") != std::string::npos;
    const bool running = ToolRunning();
    const bool recorded = expectStarted ? started && (expectRunning || !running) : !running;
    if (recorded || static_cast<LONG>(GetTickCount() - until) >= 0) return running;
    Sleep(50);
  }
}

struct RunCase {
  const char* name;
  std::function<void(const std::string& share)> setUp;  // besides a ZEMO workstation at 3, 4 delivered
  const char* arguments;                                // after /run, before the share
  const char* run;                                      // the line's "run"
  const char* verdict;                                  // the check after the run
  DWORD exitCode;
  bool toolRunning = false;  // the tool still runs when the line is there
  bool boxWaits = false;     // a box of the run still waits when the line is there
  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

const RunCase kRunCases[] = {
    {"ToolEndsAtOnce", [](const std::string&) {}, "", "installed", "up-to-date", 0},
    {"ToolKeepsRunning", [](const std::string&) { Registered(kResidentTool); }, "", "installed", "up-to-date", 0, true},
    {"ToolProgramMissing", [](const std::string&) { Registered("E:\\APP\\FIREWALL\\Gone.exe -q"); }, "",
     "installed-tool-not-restarted", "up-to-date", 1, false, true},
    {"InstallRefusedBoxUnanswered",
     [](const std::string&) { CreateDirectoryA((kOnE + "instfire.new").c_str(), nullptr); }, "", "failed", "would-fail",
     1, false, true},
    {"UpToDate", [](const std::string&) { Installed("4"); }, "", "nothing-installed", "up-to-date", 0},
    {"NotZemo", [](const std::string&) { SetPlatform(REG_SZ, "WINDOWS"); }, "", "nothing-installed", "not-applicable",
     0},
    {"NoUpdaterInTheFolder", [](const std::string& share) { DeleteFileA((share + "\\Updater.exe").c_str()); }, "",
     "not-started", "would-install", 1},
};

class CheckAfterRun : public testing::TestWithParam<RunCase> {
 protected:
  static void SetUpTestSuite() { Prepare(WindowsPathOf(UPDATER_PATH)); }
  static void TearDownTestSuite() { Dismantle(); }
  void SetUp() override { Clear(); }
  void TearDown() override {
    LetTheRunsGo();
    Clear();
  }
};

TEST_P(CheckAfterRun, LineSaysWhatTheRunDid) {
  const RunCase& c = GetParam();
  const std::string share = CaseDirectory(c.name);
  MakeDirectories(share);
  Standard(share, "3", "4");
  CopyFileA(WindowsPathOf(UPDATER_PATH).c_str(), (share + "\\Updater.exe").c_str(), FALSE);
  c.setUp(share);

  // From another folder: the run is started in the delivery folder all the same.
  const CheckOutput output = RunCheckIntoFile(std::string("/run ") + c.arguments + "\"" + share + "\"", "C:\\");
  const std::string box = RunsBox();
  const bool toolRunning = ToolRunningOnceRecorded(std::string(c.run) == "installed", c.toolRunning);

  EXPECT_EQ(output.exitCode, c.exitCode) << output.text;
  const std::string line = output.text.substr(output.text.rfind('{') == std::string::npos ? 0 : output.text.rfind('{'));
  const ParsedOutcome parsed = ParseOutcomeLine(line);
  ASSERT_TRUE(parsed.outcome.has_value()) << parsed.rejected << "\n" << output.text;
  EXPECT_EQ(parsed.outcome->run, c.run) << output.text;
  EXPECT_EQ(parsed.outcome->verdict, c.verdict) << output.text;
  EXPECT_EQ(parsed.outcome->written.size(), 20u) << output.text;
  EXPECT_EQ(toolRunning, c.toolRunning) << "the tool's record: " << (FileExists(kRecord) ? ReadFile(kRecord) : "");
  EXPECT_EQ(!box.empty(), c.boxWaits) << box;
  if (std::string(c.run) == "not-started") {
    EXPECT_NE(output.text.find("Updater.exe could not be started: "), std::string::npos) << output.text;
  }
  if (std::string(c.run) == "installed") {
    const std::string record = ReadFile(kRecord);
    EXPECT_NE(record.find("cwd=E:\\APP\\FIREWALL"), std::string::npos) << record;
  }
}

INSTANTIATE_TEST_SUITE_P(Run, CheckAfterRun, testing::ValuesIn(kRunCases),
                         [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// A run that waits for another run's guard past the check's wait: the line
// says it is still running, and the check does not wait for it.
TEST_F(CheckAfterRun, StillRunningWhileAnotherRunHoldsTheGuard) {
  const std::string share = CaseDirectory("guard");
  MakeDirectories(share);
  Standard(share, "3", "4");
  CopyFileA(WindowsPathOf(UPDATER_PATH).c_str(), (share + "\\Updater.exe").c_str(), FALSE);
  const HANDLE guard = CreateMutexA(nullptr, TRUE, "Global\\ZemoFirewallUpdater");
  ASSERT_NE(guard, nullptr);

  const CheckOutput output = RunCheckIntoFile("/run /wait 2 \"" + share + "\"", share);
  ReleaseMutex(guard);
  CloseHandle(guard);

  EXPECT_EQ(output.exitCode, 1u) << output.text;
  const ParsedOutcome parsed = ParseOutcomeLine(output.text);
  ASSERT_TRUE(parsed.outcome.has_value()) << parsed.rejected << "\n" << output.text;
  EXPECT_EQ(parsed.outcome->run, "still-running") << output.text;
  EXPECT_EQ(parsed.outcome->verdict, "would-install") << output.text;
}

// A command line the check does not know: the usage on standard error, exit
// code 3, and no check (no report, no line).
struct RefusedCase {
  const char* arguments;
  const char* says;
};
const RefusedCase kRefused[] = {
    {"/jsno", "an unknown switch: /jsno"},
    {"/?", "the usage was asked for"},
    {"/HELP", "the usage was asked for"},
    {"/tool", "/tool needs a folder after it"},
    {"/detect /tool /json", "/tool needs a folder after it"},
    {"C:\\one C:\\two", "two delivery folders"},
    {"/run /wait soon", "/wait takes a whole number of seconds"},
    {"/detect /remediate", "/detect and /remediate are two forms"},
    {"/stamp", "/stamp needs a file after it"},
};

TEST_F(CheckAfterRun, RefusesWhatItDoesNotKnow) {
  const std::string share = CaseDirectory("refused");
  MakeDirectories(share);
  Standard(share, "3", "4");
  for (const RefusedCase& c : kRefused) {
    const CheckOutput output = RunCheck(c.arguments, share);
    EXPECT_EQ(output.exitCode, 3u) << c.arguments << "\n" << output.text;
    EXPECT_NE(output.text.find(c.says), std::string::npos) << c.arguments << "\n" << output.text;
    EXPECT_NE(output.text.find("usage:"), std::string::npos) << c.arguments << "\n" << output.text;
    EXPECT_EQ(output.text.find("Updater check"), std::string::npos) << c.arguments << ": a check ran";
    EXPECT_EQ(output.text.find('{'), std::string::npos) << c.arguments << ": a line was written";
  }
}

// A relative /tool folder is the current directory's, made whole: the
// report names it so, and the line's leftovers are full paths.
TEST_F(CheckAfterRun, RelativeToolFolderMadeWhole) {
  const std::string share = CaseDirectory("relative");
  MakeDirectories(share);
  Standard(share, "3", "4");
  WriteFile(kOnE + "instfire.new", "half");
  const CheckOutput output = RunCheck("/report /json /tool APP\\FIREWALL \"" + share + "\"", "E:\\");
  EXPECT_EQ(output.exitCode, 1u) << output.text;
  EXPECT_NE(output.text.find("tool folder       E:\\APP\\FIREWALL\\ (named on the command line"), std::string::npos)
      << output.text;
  EXPECT_NE(output.text.find("\"left\":[\"E:\\\\APP\\\\FIREWALL\\\\instfire.new\"]"), std::string::npos) << output.text;
}

}  // namespace
