// The admins' guide's lines for the check, run as the guide writes them: the
// usage lines, the example report and JSON line, each agent's line as
// PowerShell starts it, and the table of reason codes.
#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "check/reasons.h"
#include "check_run.h"
#include "fleet/outcome.h"
#include "updater_driver.h"
#include "workstation.h"

namespace {

using namespace Workstation;
using namespace CheckRun;

// A fenced block of the admins' guide, by the ID of the `<!-- command: ID -->`
// line right above it: its lines, as the guide writes them. The build writes
// each block to a file of its own with the one reader of the guides' blocks
// (tests/admin/guide_blocks.sh), outside tests/, where the emulated PC sees it.
std::vector<std::string> GuideBlock(const std::string& id) {
  const std::string path = WindowsPathOf(GUIDE_BLOCKS_PATH) + "\\" + id;
  if (!FileExists(path)) throw std::runtime_error("no block " + id + " in the admins' guide");
  std::istringstream block(ReadFile(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(block, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The guide's delivery share, which no test machine has.
const char* const kShare = "\\\\server\\share\\firewall";

// A folder outside the cases, with these files in it, removed again at the end.
class Folder {
 public:
  explicit Folder(std::string path) : path_(std::move(path)) { MakeDirectories(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    for (const std::string& name : names_) {
      SetFileAttributesA((path_ + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA((path_ + "\\" + name).c_str());
    }
    for (std::string folder = path_; folder.size() > 3; folder = folder.substr(0, folder.rfind('\\'))) {
      if (!RemoveDirectoryA(folder.c_str())) break;
    }
  }
  void Write(const std::string& name, const std::string& bytes) {
    names_.push_back(name);
    WriteFile(path_ + "\\" + name, bytes);
  }
  void Copy(const std::string& from, const std::string& name) {
    names_.push_back(name);
    if (!CopyFileA(from.c_str(), (path_ + "\\" + name).c_str(), FALSE)) throw std::runtime_error("CopyFileA " + from);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> names_;
};

class CheckGuide : public testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
};

// Each usage line, with the share standing for a local delivery folder that
// is also the current directory.
TEST_F(CheckGuide, UsageLinesRunAsWritten) {
  const std::string share = CaseDirectory("share");
  MakeDirectories(share);
  Standard(share, "3", "4");
  const std::vector<std::string> lines = GuideBlock("check-usage");
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    const CheckOutput output = RunCheckAs(CheckProgram(), Replaced(line, kShare, share), share);
    if (line.find("/stamp") != std::string::npos) {
      EXPECT_EQ(output.exitCode, 0u) << line;
      EXPECT_EQ(output.text, "data.vor: 4\r\n") << line;
    } else {
      EXPECT_EQ(output.exitCode, 1u) << line << "\n" << output.text;
      EXPECT_NE(output.text.find("Verdict: a run would install version 4 over 3"), std::string::npos) << line;
    }
  }
}

// The example report, word for word, on the workstation it describes; only
// the registry view's name is this build's.
TEST_F(CheckGuide, ExampleIsWhatTheCheckPrints) {
  const std::vector<std::string> block = GuideBlock("check-example");
  ASSERT_GT(block.size(), 1u);
  ASSERT_EQ(block[0].rfind("> ", 0), 0u) << block[0];
  Zemo();
  Registered("\"E:\\APP\\FIREWALL\\Firewall.exe\" -q");
  Installed("3");
  Folder delivery("C:\\delivery");
  delivery.Write("data.vor", Delivery("4"));
  delivery.Copy(WindowsPathOf(UPDATER_PATH), "Updater.exe");
#ifdef _WIN64
  const std::string view = " (64-bit view)";
#else
  const std::string view = OtherView() != 0 ? " (32-bit view)" : "";
#endif
  std::string expected;
  for (std::size_t i = 1; i < block.size(); ++i) expected += Replaced(block[i], " (32-bit view)", view) + "\r\n";

  const CheckOutput output = RunCheckAs(CheckProgram(), block[0].substr(2), "C:\\");
  EXPECT_EQ(output.exitCode, 1u);
  EXPECT_EQ(output.text, expected);
}

// A PowerShell line of the guide, started as PowerShell starts a program:
// the call operator's program and its arguments, each quoted where it holds
// a blank, the share standing for folder.
struct PowerShellLine {
  std::string program, commandLine;
};
PowerShellLine AsPowerShellStartsIt(const std::string& id, const std::string& folder) {
  const std::vector<std::string> block = GuideBlock(id);
  if (block.size() != 1) throw std::runtime_error(id + ": not one line");
  std::vector<std::string> words;
  std::istringstream line(block[0]);
  for (std::string word; line >> std::quoted(word, '"', '\x01');) words.push_back(word);
  if (words.size() < 2 || words[0] != "&") throw std::runtime_error(id + ": not a call: " + block[0]);
  PowerShellLine started{Replaced(words[1], kShare, folder), ""};
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string word = Replaced(words[i], kShare, folder);
    started.commandLine += (i > 1 ? " " : "") + (word.find(' ') != std::string::npos ? "\"" + word + "\"" : word);
  }
  return started;
}

// Each agent's line on the states its answer turns on: the output the agent
// keeps and the exit code it judges by.
struct AgentCase {
  const char* name;
  const char* block;
  std::function<void()> setUp;  // besides the delivery of version 4 on the share
  DWORD exitCode;
  std::string output;  // the whole output; for a JSON line, its verdict
  friend void PrintTo(const AgentCase& c, std::ostream* os) { *os << c.name; }
};

const AgentCase kAgentCases[] = {
    {"DetectUpToDate", "check-detect", [] { Zemo(), Registered(), Installed("4"); }, 0,
     "up to date: delivered 4, installed 4\r\n"},
    {"DetectUpdateDue", "check-detect", [] { Zemo(), Registered(), Installed("3"); }, 0, ""},
    {"DetectWouldFail", "check-detect",
     [] {
       Zemo(), Registered(), Installed("3");
       SetAttributes(kOnE + "instfire.ini", FILE_ATTRIBUTE_READONLY);
     },
     0, ""},
    {"DetectNotZemo", "check-detect", [] { Registered(), Installed("3"); }, 0,
     "not applicable: not a ZEMO platform\r\n"},
    {"DetectNotRegistered", "check-detect", [] { Zemo(), Installed("3"); }, 0,
     "not applicable: the firewall tool is not registered for this account\r\n"},
    // As SYSTEM, which has no autostart entry: the tool folder named.
    {"DetectAsSystemUpToDate", "check-detect-system", [] { Zemo(), Installed("4"); }, 0,
     "up to date: delivered 4, installed 4\r\n"},
    {"DetectAsSystemUpdateDue", "check-detect-system", [] { Zemo(), Installed("3"); }, 0, ""},
    {"RemediateUpToDate", "check-remediate", [] { Zemo(), Registered(), Installed("4"); }, 0, "up-to-date"},
    {"RemediateNotZemo", "check-remediate", [] { Registered(), Installed("3"); }, 0, "not-applicable"},
    {"RemediateUpdateDue", "check-remediate", [] { Zemo(), Registered(), Installed("3"); }, 1, "would-install"},
    {"RemediateWouldFail", "check-remediate",
     [] {
       Zemo(), Registered(), Installed("3");
       SetAttributes(kOnE + "instfire.ini", FILE_ATTRIBUTE_READONLY);
     },
     1, "would-fail"},
};

class AgentLine : public testing::TestWithParam<AgentCase> {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
};

TEST_P(AgentLine, RunsAsPowerShellStartsIt) {
  const AgentCase& c = GetParam();
  Folder share("C:\\IT Tools\\firewall");
  share.Copy(CheckProgram(), "UpdaterCheck.exe");
  share.Write("data.vor", Delivery("4"));
  c.setUp();
  const PowerShellLine line = AsPowerShellStartsIt(c.block, share.path());

  const CheckOutput output = RunCheckAs(line.program, line.commandLine, "C:\\");

  EXPECT_EQ(output.exitCode, c.exitCode) << line.commandLine << "\n" << output.text;
  if (std::string(c.block) == "check-remediate") {
    const ParsedOutcome parsed = ParseOutcomeLine(output.text);
    ASSERT_TRUE(parsed.outcome.has_value()) << parsed.rejected << "\n" << output.text;
    EXPECT_EQ(parsed.outcome->verdict, c.output) << output.text;
  } else {
    EXPECT_EQ(output.text, c.output) << line.commandLine;
  }
}

INSTANTIATE_TEST_SUITE_P(Guide, AgentLine, testing::ValuesIn(kAgentCases),
                         [](const testing::TestParamInfo<AgentCase>& info) { return std::string(info.param.name); });

// The guide's example line is the line the check prints on the workstation it
// describes, but for the names of this machine, its account, its view and
// the time it was written.
TEST_F(CheckGuide, JsonExampleIsWhatTheCheckPrints) {
  const std::vector<std::string> block = GuideBlock("check-json-example");
  ASSERT_EQ(block.size(), 1u);
  const ParsedOutcome example = ParseOutcomeLine(block[0]);
  ASSERT_TRUE(example.outcome.has_value()) << example.rejected;
  Zemo();
  Registered();
  Installed("3");
  Folder delivery("C:\\delivery");
  delivery.Write("data.vor", Delivery("4"));
  delivery.Copy(WindowsPathOf(UPDATER_PATH), "Updater.exe");

  const CheckOutput output = RunCheckAs(CheckProgram(), "UpdaterCheck.exe /json C:\\delivery", "C:\\");
  EXPECT_EQ(output.exitCode, 1u) << "the report's exit code";
  const ParsedOutcome printed = ParseOutcomeLine(output.text);
  ASSERT_TRUE(printed.outcome.has_value()) << printed.rejected << "\n" << output.text;
  Outcome expected = *example.outcome;
  expected.computer = printed.outcome->computer;
  expected.account = printed.outcome->account;
  expected.view = printed.outcome->view;
  expected.written = printed.outcome->written;
  EXPECT_EQ(OutcomeLine(*printed.outcome), OutcomeLine(expected));
  EXPECT_EQ(output.text, OutcomeLine(*printed.outcome) + "\r\n") << "keys in the guide's order";
  EXPECT_FALSE(printed.outcome->computer.empty());
  EXPECT_FALSE(printed.outcome->account.empty());
}

// Every reason code the line may carry is in the guide's table, with its
// verdict, and the table names no other.
TEST_F(CheckGuide, ReasonCodesAreTheTablesRows) {
  const std::string guide = ReadFile(WindowsPathOf(DEPLOYING_GUIDE_PATH));
  for (std::size_t i = 0; i < kReasonCodeCount; ++i) {
    const std::string row = std::string("| `") + kReasonCodes[i].code + "` | " + kReasonCodes[i].verdict + " | ";
    EXPECT_NE(guide.find(row), std::string::npos) << row;
  }
  std::istringstream lines(guide);
  std::size_t rows = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| `", 0) != 0) continue;
    const std::string code = line.substr(3, line.find('`', 3) - 3);
    if (FindReasonCode(code) != nullptr) ++rows;
  }
  EXPECT_EQ(rows, kReasonCodeCount) << "a code twice in the guide's table";
}

}  // namespace
