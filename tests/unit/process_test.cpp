// The process frame over the test doubles: the DLL search restricted before
// anything else, WinMain called once with the tail, its result the exit code,
// and a failure outside the class library's exception family ending in the
// run time's box and exit code 3.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "fake_win32.h"
#include "frame/process.h"

namespace {

void RecordSetDefaultDllDirectories(DWORD flags) {
  char text[64];
  std::snprintf(text, sizeof text, "SetDefaultDllDirectories(0x%X)", static_cast<unsigned>(flags));
  RecordLoaderCall(text);
}

BOOL WINAPI SetDefaultDllDirectoriesSucceeds(DWORD flags) {
  RecordSetDefaultDllDirectories(flags);
  return TRUE;
}

// A refusal, as of a loader that does not know the flag.
BOOL WINAPI SetDefaultDllDirectoriesFails(DWORD flags) {
  RecordSetDefaultDllDirectories(flags);
  return FALSE;
}

int WINAPI RecordingWinMain(HINSTANCE, HINSTANCE, LPSTR commandLineTail, int showCommand) {
  RecordLoaderCall("WinMain(\"" + std::string(commandLineTail) + "\", " + std::to_string(showCommand) + ")");
  return 0;
}

// The run itself comes once the application window exists.
const std::string kRun = "WinMain(\"SILENT\", 10) after the application window was made";

struct SearchCase {
  const char* name;
  BOOL(WINAPI* setDefaultDllDirectories)(DWORD);
  std::vector<std::string> calls;
  friend void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }
};

// Wine cannot show the fallback: it takes an empty DLL directory for none and
// keeps the current directory in the search, where Windows takes it out. So
// these rows run over the doubles. 0x800 is LOAD_LIBRARY_SEARCH_SYSTEM32.
const SearchCase kSearchCases[] = {
    {"SystemDirectoryOnly",
     SetDefaultDllDirectoriesSucceeds,
     {"GetProcAddress(\"SetDefaultDllDirectories\")", "SetDefaultDllDirectories(0x800)", kRun}},
    {"Windows7WithoutTheLoaderUpdate",
     nullptr,
     {"GetProcAddress(\"SetDefaultDllDirectories\")", "SetDllDirectoryA(\"\")", kRun}},
    {"RestrictionRefused",
     SetDefaultDllDirectoriesFails,
     {"GetProcAddress(\"SetDefaultDllDirectories\")", "SetDefaultDllDirectories(0x800)", "SetDllDirectoryA(\"\")",
      kRun}},
};

class DllSearch : public testing::TestWithParam<SearchCase> {
 protected:
  void SetUp() override { ResetFake(); }
};

// The search is restricted first of all: before the application window, and
// so before any box, is made and before the run.
TEST_P(DllSearch, IsRestrictedBeforeAnythingElse) {
  Fake().setDefaultDllDirectories = GetParam().setDefaultDllDirectories;
  Fake().commandLine = "C:\\Deploy\\Updater.exe SILENT";
  EXPECT_EQ(RunProcess(RecordingWinMain), 0);
  EXPECT_EQ(Fake().loaderCalls, GetParam().calls);
  EXPECT_TRUE(Fake().boxes.empty());
  EXPECT_TRUE(Fake().windows.empty()) << "the application window outlives the run";
}

INSTANTIATE_TEST_SUITE_P(Systems, DllSearch, testing::ValuesIn(kSearchCases),
                         [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

int WINAPI WinMainThrowingInt(HINSTANCE, HINSTANCE, LPSTR, int) { throw 42; }
int WINAPI WinMainOutOfLanguageMemory(HINSTANCE, HINSTANCE, LPSTR, int) { throw std::bad_alloc(); }

// Registered in the ending process only: an exit procedure that runs ends it
// with 4, so a normal exit in place of the immediate end shows as code 4.
void EndWithFour() { std::_Exit(4); }
int WINAPI WinMainAfterAnExitProcedure(HINSTANCE instance, HINSTANCE previous, LPSTR tail, int show) {
  std::atexit(EndWithFour);
  return WinMainThrowingInt(instance, previous, tail, show);
}

// Nothing from outside the program makes it fail outside the family: only
// exhausted memory in the language's own allocations could (the application
// title), which no test under Wine can bring about at that point. So the
// process ends in a child of this test, over the doubles, with a WinMain that
// lets such a failure out; the doubles write the box to the child's standard
// error. A deployment tool must see 3 here, never the 0 of a run; and the end
// runs no exit procedure (static destructors, atexit), which could touch the
// half-done run's state on the way out.
TEST(AbnormalTermination, EndsWithTheRunTimeBoxAndExitCodeThree) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  const struct {
    const char* name;
    WinMainProc winMain;
  } rows[] = {{"an int", WinMainThrowingInt},
              {"the language's bad_alloc", WinMainOutOfLanguageMemory},
              {"an int, with an exit procedure registered", WinMainAfterAnExitProcedure}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetFake();
    Fake().modulePath = "C:\\Deploy\\UPDATER.EXE";
    Fake().boxesToStandardError = true;
    EXPECT_EXIT(RunProcess(row.winMain), testing::ExitedWithCode(3),
                "box \"UPDATER\\.EXE\" type 0x10 no owner: Abnormal program termination");
  }
}

}  // namespace
