// The built Updater.exe itself (the shipped PE32 in the emulated PC, in both
// of its prefixes) against DLLs planted in its folder and in its current
// directory: a whole update loads none of them and ends as without them.
// The names are the DLLs that a whole update loads after start-up, when its
// first box is shown, as tests/dll_search/planted_dlls.sh measures them under
// Wine; everything else Wine loads before the program's first instruction,
// or through its own DLLs' delayed imports, where no start-up call reaches.
// Wine loads its builtin DLLs whatever lies in these folders, so the runs
// give these names Wine's native-first order, as that test does.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/handles.h"
#include "updater_driver.h"
#include "workstation.h"

namespace {

namespace ws = Workstation;

const char* const kPlantedNames[] = {"uxtheme.dll", "comctl32.dll"};
const char* const kPlantedRecord = "C:\\planted-dll-record.txt";  // written by the planted DLL when loaded
const char* const kToolDirectory = "C:\\APP\\FIREWALL";
const char* const kToolCommandLine = "C:\\APP\\FIREWALL\\Firewall.exe -q";
const char* const kDelivered = "[VERSION]\r\nVERSION=5\r\n";

enum class Folder { Program, Current };
struct Row {
  const char* name;
  Folder plantedIn;
};
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }
const Row kRows[] = {{"ProgramFolder", Folder::Program}, {"CurrentDirectory", Folder::Current}};

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

// Wine's native-first order for the planted names, for the programs started
// by name from here, and back again. Wine reads WINEDLLOVERRIDES only from the
// environment it was started with, so the order goes into Wine's per-program
// settings (HKCU\Software\Wine\AppDefaults\<program>\DllOverrides), which
// each process reads as it starts.
class NativeFirst {
 public:
  explicit NativeFirst(std::vector<std::string> programs) : programs_(std::move(programs)) {
    for (const std::string& program : programs_) {
      unique_hkey key;
      if (RegCreateKeyExA(HKEY_CURRENT_USER, Key(program).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot make " << Key(program);
        continue;
      }
      for (const char* name : kPlantedNames) {
        const std::string dll = std::string(name).substr(0, std::strlen(name) - 4);
        RegSetValueExA(key.get(), dll.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("native,builtin"), 15);
      }
    }
  }
  ~NativeFirst() {
    for (const std::string& program : programs_) {
      RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\Wine\\AppDefaults\\" + program).c_str());
    }
  }

 private:
  static std::string Key(const std::string& program) {
    return "Software\\Wine\\AppDefaults\\" + program + "\\DllOverrides";
  }
  std::vector<std::string> programs_;
};

class PlantedDlls : public testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() { ws::Prepare(WindowsPathOf(UPDATER_PATH)); }
  static void TearDownTestSuite() { ws::Dismantle(); }
  void SetUp() override {
    ws::Clear();
    DeleteFileA(kPlantedRecord);
  }
  void TearDown() override {
    for (const std::string& planted : planted_) DeleteFileA(planted.c_str());
    DeleteFileA(probe_.c_str());
    DeleteFileA(kPlantedRecord);
    ws::Clear();
  }

  void Plant(const std::string& folder) {
    for (const char* name : kPlantedNames) {
      planted_.push_back(folder + "\\" + name);
      ASSERT_TRUE(CopyFileA(WindowsPathOf(PLANTED_DLL_PATH).c_str(), planted_.back().c_str(), FALSE))
          << planted_.back();
    }
  }

  std::vector<std::string> planted_;
  std::string probe_;
};

TEST_P(PlantedDlls, AreNotLoadedByAWholeUpdate) {
  const Row& row = GetParam();
  SCOPED_TRACE(row.name);
  ws::SetPlatform(REG_SZ, std::string("ZEMO") + '\0');
  ws::SetToolCommandLine(REG_SZ, std::string(kToolCommandLine) + '\0');
  ws::MakeDirectories(kToolDirectory);
  ws::InstallTool(WindowsPathOf(STANDIN_PATH), kToolDirectory);
  const std::string caseDirectory = ws::CaseDirectory(row.name);
  ws::MakeDirectories(caseDirectory);
  ws::WriteFile(caseDirectory + "\\data.vor", kDelivered);
  const std::string programFolder = FolderOf(ws::PlainUpdater());
  Plant(row.plantedIn == Folder::Program ? programFolder : caseDirectory);
  const NativeFirst nativeFirst({"Updater.exe", "load_probe.exe"});

  if (row.plantedIn == Folder::Program) {
    // The harness first: a program without the start-up call, beside the
    // plants, loads the planted file by name. Without it, a run with nothing
    // loaded would prove nothing. (In the current directory the search
    // reaches the system directory first, with or without the call.)
    probe_ = programFolder + "\\load_probe.exe";
    ASSERT_TRUE(CopyFileA(WindowsPathOf(LOAD_PROBE_PATH).c_str(), probe_.c_str(), FALSE)) << probe_;
    const RunOutcome control = RunUpdater(probe_, "\"" + probe_ + "\" uxtheme.dll", caseDirectory);
    ASSERT_TRUE(control.ended) << Unfinished(control);
    ASSERT_TRUE(ws::FileExists(kPlantedRecord)) << "the control did not load the planted uxtheme.dll";
    ASSERT_TRUE(DeleteFileA(kPlantedRecord));
  }

  const RunOutcome outcome = RunUpdater(ws::PlainUpdater(), ws::PlainUpdater(), caseDirectory);

  ASSERT_TRUE(outcome.ended) << Unfinished(outcome);
  EXPECT_EQ(outcome.exitCode, 0u);
  EXPECT_FALSE(ws::FileExists(kPlantedRecord)) << "loaded: " << ws::ReadFile(kPlantedRecord);
  ASSERT_EQ(outcome.boxes.size(), 1u);
  EXPECT_EQ(outcome.boxes[0].text, "Update Firewall finished");
  EXPECT_EQ(ws::ReadFile(std::string(kToolDirectory) + "\\instfire.ini"), kDelivered);
  EXPECT_EQ(ws::ToolRecord()["commandline"], std::vector<std::string>{kToolCommandLine});
}

INSTANTIATE_TEST_SUITE_P(DllSearch, PlantedDlls, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
