// tools/check_workstation.cmd on the workstation states the system tests
// build: what it says a run would do, its exit code, and that it changes
// nothing. Its version stamps are compared with the program's own reading of
// the same files, over the texts of the integer conversion's table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "update/version_stamps.h"
#include "updater_driver.h"
#include "workstation.h"

namespace {

using namespace Workstation;

struct CheckOutput {
  DWORD exitCode = STILL_ACTIVE;
  std::string text;
};

// Runs the check with cmd.exe in `directory`, as an admin or a deployment
// tool would, and collects what it prints.
CheckOutput RunCheck(const std::string& arguments, const std::string& directory) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) throw std::runtime_error("CreatePipe");
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::string commandLine = "cmd.exe /c \"\"" + WindowsPathOf(CHECK_SCRIPT_PATH) + "\" " + arguments + "\"";
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      directory.c_str(), &startup, &process);
  const DWORD startError = GetLastError();
  CloseHandle(writeEnd);
  CheckOutput output;
  if (!started) {
    CloseHandle(readEnd);
    throw std::runtime_error("CreateProcessA " + commandLine + ": error " + std::to_string(startError));
  }
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) output.text.append(buffer, got);
  CloseHandle(readEnd);
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &output.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return output;
}

std::string Configuration(const std::string& stamp) { return "[VERSION]\r\nVERSION=" + stamp + "\r\n[RULES]\r\n"; }

const char* const kToolOnE = "E:\\APP\\FIREWALL";
const char* const kToolOnC = "C:\\APP\\FIREWALL";

// A ZEMO platform (the shipped program's 32-bit view), the tool on E:
// registered unquoted, installed `installed`, delivered `delivered` into the
// case's folder.
void Zemo() { SetPlatform(REG_SZ, "ZEMO", KEY_WOW64_32KEY); }
void Registered(const std::string& entry = "E:\\APP\\FIREWALL\\Firewall.exe -q") { SetToolCommandLine(REG_SZ, entry); }
void Installed(const std::string& stamp, const std::string& folder = kToolOnE) {
  MakeDirectories(folder);
  WriteFile(folder + "\\instfire.ini", Configuration(stamp));
}
void Delivered(const std::string& directory, const std::string& stamp) {
  WriteFile(directory + "\\data.vor", Configuration(stamp));
}
void Standard(const std::string& directory, const std::string& installed, const std::string& delivered) {
  Zemo();
  Registered();
  Installed(installed);
  Delivered(directory, delivered);
}

struct CheckCase {
  const char* name;
  std::function<void(const std::string& caseDirectory)> setUp;
  DWORD exitCode;
  std::vector<std::string> says;  // lines the report holds, in any order
  const char* arguments = "";
  friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

const CheckCase kCases[] = {
    {"NotZemo",
     [](const std::string& d) { Registered(), Installed("3"), Delivered(d, "4"); },
     2,
     {"not a ZEMO platform"}},
    {"PlatformOtherCase",
     [](const std::string& d) {
       SetPlatform(REG_SZ, "zemo", KEY_WOW64_32KEY), Registered(), Installed("3"), Delivered(d, "4");
     },
     2,
     {"is not ZEMO but \"zemo\"", "not a ZEMO platform"}},
    {"PlatformIn64BitViewOnly",
     [](const std::string& d) {
       SetPlatform(REG_SZ, "ZEMO", KEY_WOW64_64KEY), Registered(), Installed("3"), Delivered(d, "4");
     },
     2,
     {"it is ZEMO in the 64-bit view", "/reg:32", "not a ZEMO platform"}},
    {"PlatformNotAString",
     [](const std::string& d) {
       SetPlatform(REG_DWORD, "ZEMO", KEY_WOW64_32KEY), Registered(), Installed("3"), Delivered(d, "4");
     },
     2,
     {"is of type REG_DWORD", "failure display"}},
    {"NoAutostartEntry",
     [](const std::string& d) { Zemo(), Installed("3"), Delivered(d, "4"); },
     2,
     {"not registered for this account", "PC Configuration Error"}},
    {"EntryNotAString",
     [](const std::string& d) { Zemo(), SetToolCommandLine(REG_BINARY, "E:"), Installed("3"), Delivered(d, "4"); },
     2,
     {"is of type REG_BINARY", "failure display"}},
    {"NothingDelivered",
     [](const std::string&) { Zemo(), Registered(), Installed("3"); },
     2,
     {"data.vor is missing", "nothing delivered"}},
    {"ReadOnlyStagingFileLeftOver",
     [](const std::string& d) {
       Standard(d, "3", "4");
       WriteFile(kStagingFile, Configuration("9"));
       SetAttributes(kStagingFile, FILE_ATTRIBUTE_READONLY);
     },
     2,
     {"C:\\data.ini is read-only", "the run after that stages again", "nothing delivered"}},
    {"StrangersStagingFile",
     [](const std::string& d) {
       Standard(d, "3", "4");
       WriteFile(kStagingFile, "another program's file");
     },
     1,
     {"C:\\data.ini is there already", "a run replaces and removes it", "a run would install version 4 over 3"}},
    {"UpdateDue",
     [](const std::string& d) { Standard(d, "3", "4"); },
     1,
     {"tool folder       E:\\APP\\FIREWALL\\", "installed         E:\\APP\\FIREWALL\\instfire.ini, version stamp 3",
      "a run would install version 4 over 3"}},
    {"UpToDate",
     [](const std::string& d) { Standard(d, "4", "4"); },
     0,
     {"up to date: delivered 4 is not greater than installed 4"}},
    {"DeliveredOlder", [](const std::string& d) { Standard(d, "5", "4"); }, 0, {"up to date"}},
    {"DeliveredHexInstalledDecimal",
     [](const std::string& d) { Standard(d, "15", "$10"); },
     1,
     {"version stamp 16", "install version 16 over 15"}},
    {"DeliveredDottedReadsZero",
     [](const std::string& d) { Standard(d, "1", "1.2"); },
     0,
     {"version stamp 0", "up to date: delivered 0"}},
    {"DeliveredDateReadsZero",
     [](const std::string& d) { Standard(d, "1", "2026-12-15"); },
     0,
     {"up to date: delivered 0"}},
    // The drive letter is the entry's first character, or the one after its
    // opening quotation mark: with a configuration on C: and on E:, the
    // entry decides which one counts.
    {"QuotedEntryOnC",
     [](const std::string& d) {
       Zemo(), Registered("\"C:\\APP\\FIREWALL\\Firewall.exe\" -q"), Installed("9"), Installed("1", kToolOnC),
           Delivered(d, "4");
     },
     1,
     {"tool folder       C:\\APP\\FIREWALL\\", "install version 4 over 1"}},
    {"UnquotedEntryOnC",
     [](const std::string& d) {
       Zemo(), Registered("C:\\Program Files\\Firewall.exe"), Installed("9"), Installed("5", kToolOnC),
           Delivered(d, "4");
     },
     0,
     {"tool folder       C:\\APP\\FIREWALL\\", "installed 5"}},
    {"ExpandableEntryUsedAsWritten",
     [](const std::string& d) {
       Zemo(), SetToolCommandLine(REG_EXPAND_SZ, "%SystemDrive%\\APP\\FIREWALL\\Firewall.exe"),
           Installed("3", kToolOnC), Delivered(d, "4");
     },
     2,
     {"used as written", "tool folder       %:\\APP\\FIREWALL\\", "the folder %:\\APP\\FIREWALL\\ is missing"}},
    {"ToolFolderMissing",
     [](const std::string& d) { Zemo(), Registered(), Delivered(d, "4"); },
     2,
     {"installed         none", "the folder E:\\APP\\FIREWALL\\ is missing"}},
    {"ToolFolderMissingNothingNewer",
     [](const std::string& d) { Zemo(), Registered(), Delivered(d, "0"); },
     0,
     {"up to date: delivered 0 is not greater than installed 0"}},
    {"FirstInstall",
     [](const std::string& d) { Zemo(), Registered(), MakeDirectories(kToolOnE), Delivered(d, "1"); },
     1,
     {"install version 1 over 0"}},
    {"ReadOnlyInstalledUpdateDue",
     [](const std::string& d) {
       Standard(d, "3", "4");
       SetAttributes(std::string(kToolOnE) + "\\instfire.ini", FILE_ATTRIBUTE_READONLY);
     },
     2,
     {"instfire.ini is read-only (frozen)", "not installed"}},
    {"ReadOnlyInstalledUpToDate",
     [](const std::string& d) {
       Standard(d, "4", "4");
       SetAttributes(std::string(kToolOnE) + "\\instfire.ini", FILE_ATTRIBUTE_READONLY);
     },
     0,
     {"up to date"}},
    // What an interrupted install left: a lone backup is put back first, so
    // its stamp is the installed one.
    {"LoneBackupNewer",
     [](const std::string& d) {
       Zemo(), Registered(), MakeDirectories(kToolOnE), Delivered(d, "4");
       WriteFile(std::string(kToolOnE) + "\\instfire.bak", Configuration("5"));
     },
     0,
     {"puts instfire.bak back as instfire.ini", "instfire.bak, version stamp 5", "up to date"}},
    {"LoneBackupOlder",
     [](const std::string& d) {
       Zemo(), Registered(), MakeDirectories(kToolOnE), Delivered(d, "4");
       WriteFile(std::string(kToolOnE) + "\\instfire.bak", Configuration("3"));
     },
     1,
     {"puts instfire.bak back", "install version 4 over 3"}},
    {"BackupBesideInstalledAndWorkFile",
     [](const std::string& d) {
       Standard(d, "3", "4");
       WriteFile(std::string(kToolOnE) + "\\instfire.bak", Configuration("9"));
       WriteFile(std::string(kToolOnE) + "\\instfire.new", Configuration("9"));
     },
     1,
     {"instfire.bak beside instfire.ini: a run removes it", "instfire.new: a run removes it", "over 3"}},
    {"FolderNamedInstfireNew",
     [](const std::string& d) {
       Standard(d, "3", "4");
       MakeDirectories(std::string(kToolOnE) + "\\instfire.new");
     },
     2,
     {"instfire.new is a folder", "not installed"}},
    {"FolderNamedInstfireIni",
     [](const std::string& d) {
       Zemo(), Registered(), Delivered(d, "4");
       MakeDirectories(std::string(kToolOnE) + "\\instfire.ini");
     },
     2,
     {"instfire.ini is a folder", "not installed"}},
    {"ReleaseOfTheDeliveredProgram",
     [](const std::string& d) {
       Standard(d, "3", "4");
       if (!CopyFileA(WindowsPathOf(UPDATER_PATH).c_str(), (d + "\\Updater.exe").c_str(), FALSE)) {
         throw std::runtime_error("CopyFileA Updater.exe");
       }
     },
     1,
     {"Updater.exe, version " UPDATER_VERSION_TEXT}},
    {"DetectUpToDate",
     [](const std::string& d) { Standard(d, "4", "4"); },
     0,
     {"up to date: delivered 4, installed 4"},
     "/detect"},
};

std::string CaseName(const testing::TestParamInfo<CheckCase>& info) { return info.param.name; }

// Everything the check could change: the files a run touches, the platform
// key in both views.
std::string Snapshot(const std::string& caseDirectory) {
  std::string state;
  for (const std::string& path : {std::string(kStagingFile), caseDirectory + "\\data.vor",
                                  std::string(kToolOnE) + "\\instfire.ini", std::string(kToolOnE) + "\\instfire.bak",
                                  std::string(kToolOnE) + "\\instfire.new", std::string(kToolOnC) + "\\instfire.ini"}) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    state += path + ": " + std::to_string(attributes);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      state += " " + ReadFile(path);
    state += "\n";
  }
  DWORD values = 0;
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    state += PlatformKeyExists(view, &values) ? "key " + std::to_string(values) + "\n" : "no key\n";
  }
  return state;
}

class CheckWorkstation : public testing::TestWithParam<CheckCase> {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
};

TEST_P(CheckWorkstation, SaysWhatARunWouldDoAndChangesNothing) {
  const CheckCase& c = GetParam();
  const std::string directory = CaseDirectory(c.name);
  MakeDirectories(directory);
  c.setUp(directory);
  const std::string before = Snapshot(directory);

  const CheckOutput output = RunCheck(c.arguments, directory);

  EXPECT_EQ(output.exitCode, c.exitCode) << output.text;
  for (const std::string& line : c.says)
    EXPECT_NE(output.text.find(line), std::string::npos) << line << "\n" << output.text;
  EXPECT_EQ(Snapshot(directory), before) << "the check changed the workstation";
}

INSTANTIATE_TEST_SUITE_P(States, CheckWorkstation, testing::ValuesIn(kCases), CaseName);

// For a detection rule, anything but "up to date" is nothing at all on
// standard output and exit code 0: the rule's "not installed".
TEST(CheckWorkstationDetect, PrintsNothingUnlessUpToDate) {
  Clear();
  const std::string directory = CaseDirectory("DetectUpdateDue");
  MakeDirectories(directory);
  Standard(directory, "3", "4");
  const CheckOutput due = RunCheck("/detect", directory);
  EXPECT_EQ(due.exitCode, 0u);
  EXPECT_EQ(due.text, "");
  // The delivery folder given by name, from another current directory.
  const CheckOutput named = RunCheck("/detect \"" + directory + "\"", "C:\\");
  EXPECT_EQ(named.text, "");
  Installed("4");
  EXPECT_NE(RunCheck("/detect \"" + directory + "\"", "C:\\").text.find("up to date"), std::string::npos);
  Clear();
}

// The texts of the integer conversion's table as the value of [VERSION]
// VERSION=, each in a file of its own: the check's stamp is the one the
// program reads from that file. One run of the check reads them all.
const std::vector<std::string> kStampTexts = {
    "", "42", "+42", "-42", "  42", "  -5", "42 ", "\t42", "   ", "007", "-00005", "0", "-0", "+0", "+", "-", "+ 5",
    "- 5", "2147483647", "2147483648", "-2147483648", "-2147483649", "21474836470", "0x1F", "0X1f", "$1F", "$1f", "x1F",
    "X1F", "  0x1F", "  $1F", "0x", "0X", "$", "x", "X", "0x 1F", "-0x1F", "-$1F", "+$1F", "+0x10", "$-1", "$7FFFFFFF",
    "$80000000", "$FFFFFFFF", "0X00000000FFFFFFFF", "$100000000", "0X100000000", "$fg", "$G", "1e3", "1.0", "5,0",
    "12abc", "$000000001", "$123456789", "0x" + std::string(40, '0') + "7FFFFFFF",
    "0x" + std::string(40, '0') + "100000000", "$000000000000", "$100000000000001F", "0x7fffffff", "0x80000000",
    "4294967295", "-$80000000", "18446744073709551658", "-18446744073709551658", "0x-1F", "0x+1F", "$+1", "x-1", "+x1",
    "00x1", "0$1", "0x0x1", "$ 1F", "  $", "+-5", "5-", "42\r", "\n42",
    "\xA0"
    "42",
    "42\xA0", "4\xB2", "\xB5", "$\xC1", "\xFF", "$1\xE9", std::string(2045, ' ') + "42", std::string(2045, '0') + "42",
    "-" + std::string(2036, '0') + "2147483648", "$" + std::string(2038, '0') + "FFFFFFFF", std::string(2047, '9'),
    std::string(2047, ' '),
    // The profile lookup's own part: quotation marks, and more than it delivers.
    "\"  42\"", "'-7'", "\"42", "\"\"", std::string(3000, '0') + "42",
    // The release examples of the admins' guide.
    "1.2", "2026-12-15", "20261215", "$07EA0C0F"};

// Whole files: where the profile lookup finds [VERSION] VERSION= at all.
const std::vector<std::string> kStampFiles = {
    "[version]\r\nversion=5\r\n",
    "  [VERSION]  \r\n  VERSION  =  6  \r\n",
    "[RULES]\r\nVERSION=7\r\n[VERSION]\r\nVERSION=8\r\n",
    "[VERSION]\r\nVERSION=9\r\nVERSION=10\r\n",
    "[VERSION]\r\n;VERSION=11\r\nVERSION=12\r\n",
    "VERSION=13\r\n",
    "[VERSION]\nVERSION=14\n",
    "",
};

TEST(CheckWorkstationStamps, AreTheProgramsOwnReading) {
  Clear();
  const std::string directory = CaseDirectory("Stamps");
  MakeDirectories(directory);
  std::string arguments = "/stamp";
  std::vector<std::string> files, texts;
  for (const std::string& text : kStampTexts) texts.push_back(Configuration(text));
  texts.insert(texts.end(), kStampFiles.begin(), kStampFiles.end());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    files.push_back(directory + "\\" + std::to_string(i) + ".ini");
    WriteFile(files.back(), texts[i]);
    arguments += " " + files.back();
  }
  const CheckOutput output = RunCheck(arguments, directory);
  ASSERT_EQ(output.exitCode, 0u) << output.text;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string expected =
        files[i] + ": " + std::to_string(ReadVersionStamp(AnsiString(files[i].c_str()))) + "\r\n";
    EXPECT_NE(output.text.find(expected), std::string::npos)
        << "row " << i << " (a file of " << texts[i].size() << " bytes, starting \"" << texts[i].substr(0, 24)
        << "\"): expected \"" << expected << "\" in\n"
        << output.text.substr(0, 4000);
  }
  Clear();
}

}  // namespace
