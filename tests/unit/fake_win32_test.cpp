// The test doubles themselves: a program that hands one a null pointer where
// Windows needs a value fails with the call and the argument named, and the
// call fails as on Windows; nothing crashes the test run.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fake_win32.h"

namespace {

struct NullArgumentCase {
  const char* name;
  std::function<bool()> call;  // true when the call reported failure as Windows does
  const char* named;           // what the test failure must say
  friend void PrintTo(const NullArgumentCase& c, std::ostream* os) { *os << c.name; }
};

char commandLine[] = "C:\\APP\\FIREWALL\\Firewall.exe -q";
STARTUPINFOA startup{};
PROCESS_INFORMATION process{};
HKEY key = nullptr;
DWORD type = 0;
char buffer[16];

const NullArgumentCase kNullArguments[] = {
    {"StartWithoutStartupRecord",
     [] {
       return !CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, "C:\\", nullptr, &process);
     },
     "CreateProcessA was given no start-up record"},
    {"StartWithoutProcessRecord",
     [] {
       return !CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, "C:\\", &startup, nullptr);
     },
     "CreateProcessA was given no process record"},
    {"StartWithoutProgramOrCommandLine",
     [] { return !CreateProcessA(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, "C:\\", &startup, &process); },
     "CreateProcessA was given no command line"},
    {"CreateKeyWithoutPath",
     [] {
       return RegCreateKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
              ERROR_INVALID_PARAMETER;
     },
     "RegCreateKeyExA was given no key path"},
    {"OpenKeyWithoutPlaceForIt",
     [] { return RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_ALL_ACCESS, nullptr) == ERROR_INVALID_PARAMETER; },
     "RegOpenKeyExA was given no place for the key"},
    {"QueryWithoutSize",
     [] {
       return RegQueryValueExA(HKEY_CURRENT_USER, "x", nullptr, &type, nullptr, nullptr) == ERROR_INVALID_PARAMETER;
     },
     "RegQueryValueExA was given no place for the size"},
    {"ProfileWithoutRoom",
     [] { return GetPrivateProfileStringA("VERSION", "VERSION", "", buffer, 0, "C:\\data.ini") == 0; },
     "GetPrivateProfileStringA was given a buffer of no characters"},
    {"CopyWithoutTarget", [] { return !CopyFileA("C:\\data.ini", nullptr, FALSE); }, "CopyFileA was given no target"},
    {"DeleteWithoutPath", [] { return !DeleteFileA(nullptr); }, "DeleteFileA was given no path"},
    {"BoxWithoutCaption", [] { return MessageBoxA(nullptr, "PC Configuration Error", nullptr, MB_OK) == 0; },
     "MessageBoxA was given no caption"},
};

class NullArgument : public testing::TestWithParam<NullArgumentCase> {
 protected:
  void SetUp() override { ResetFake(); }
};

TEST_P(NullArgument, FailsTheTestNamingTheArgument) {
  testing::TestPartResultArray failures;
  bool failedAsWindows = false;
  {
    const testing::ScopedFakeTestPartResultReporter intercept(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    failedAsWindows = GetParam().call();
  }
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
  EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find(GetParam().named), std::string::npos)
      << failures.GetTestPartResult(0).message();
  EXPECT_TRUE(failedAsWindows);
  EXPECT_TRUE(Fake().fileCalls.empty() && Fake().registryCalls.empty() && Fake().boxes.empty())
      << "a refused call is not recorded as made";
}

INSTANTIATE_TEST_SUITE_P(Doubles, NullArgument, testing::ValuesIn(kNullArguments),
                         [](const testing::TestParamInfo<NullArgumentCase>& info) { return info.param.name; });

// Windows takes a null working directory as the caller's own: the double
// records it as NULL, so a test expecting the tool's directory names the fault.
TEST(NullArgument, WorkingDirectoryIsRecordedAsNull) {
  ResetFake();
  EXPECT_TRUE(CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  EXPECT_EQ(Fake().startedDirectory, "NULL");
  ASSERT_EQ(Fake().fileCalls.size(), 1u);
  EXPECT_EQ(Fake().fileCalls[0], "CreateProcessA (null) C:\\APP\\FIREWALL\\Firewall.exe -q 000 0 0 NULL");
}

}  // namespace
