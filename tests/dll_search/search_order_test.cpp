// The start-up call's effect on a DLL that only the planted folder holds, so
// that the current directory is reached too (every DLL a whole update loads
// lies in the system directory, which Wine, like Windows, searches before the
// current directory). Each row runs in a process of its own: the calls change
// the process's search for good.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "frame/dll_search.h"
#include "updater_driver.h"

namespace {

enum class StartupCall {
  None,  // no call: the default search
  Full,  // the start-up call, SetDefaultDllDirectories found
};
enum class Folder { Program, Current };

struct Row {
  const char* name;
  StartupCall call;
  Folder plantedIn;
  bool loaded;
};
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row kRows[] = {
    // Without the call both folders are searched: the plants are reachable.
    {"NoCallProgramFolder", StartupCall::None, Folder::Program, true},
    {"NoCallCurrentDirectory", StartupCall::None, Folder::Current, true},
    {"SystemDirectoryOnlyProgramFolder", StartupCall::Full, Folder::Program, false},
    {"SystemDirectoryOnlyCurrentDirectory", StartupCall::Full, Folder::Current, false},
    // No row for the fallback, SetDllDirectoryA(""): Wine takes an empty DLL
    // directory for none and keeps the current directory in the search, where
    // Windows takes it out.
};

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

class PlantedDll : public testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    current_ = std::string(temp) + "dll-search-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(current_.c_str(), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA(current_.c_str()));
    name_ = "updater-search-probe-" + std::to_string(GetCurrentProcessId()) + ".dll";
    const std::string folder = GetParam().plantedIn == Folder::Program ? FolderOf(self) : current_;
    planted_ = folder + "\\" + name_;
    ASSERT_TRUE(CopyFileA(WindowsPathOf(PLANTED_DLL_PATH).c_str(), planted_.c_str(), FALSE)) << planted_;
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
    DeleteFileA(planted_.c_str());
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    SetCurrentDirectoryA(temp);
    RemoveDirectoryA(current_.c_str());
    DeleteFileA("C:\\planted-dll-record.txt");  // the planted DLL's own record
  }

  std::string current_;
  std::string name_;
  std::string planted_;
  HMODULE module_ = nullptr;
};

TEST_P(PlantedDll, IsLoadedOnlyWhereTheSearchReachesIt) {
  const Row& row = GetParam();
  if (row.call == StartupCall::Full) {
    const SetDefaultDllDirectoriesProc found = FindSetDefaultDllDirectories();
    ASSERT_NE(found, nullptr) << "SetDefaultDllDirectories is missing";
    SearchSystemDirectoryOnly(found);
  }
  module_ = LoadLibraryA(name_.c_str());
  EXPECT_EQ(module_ != nullptr, row.loaded) << row.name << ": " << planted_;
}

INSTANTIATE_TEST_SUITE_P(DllSearch, PlantedDll, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
