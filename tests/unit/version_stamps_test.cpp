// The version stamp read over a recorded profile lookup: the one call it
// makes, the longest value it converts, and exhausted memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/SysUtils.h"
#include "fake_win32.h"
#include "update/version_stamps.h"

namespace {

struct PathCase {
  const char* name;
  std::string path;
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

const PathCase kPaths[] = {
    {"InstalledConfiguration", "E:\\APP\\FIREWALL\\instfire.ini"},
    {"StagingFile", "C:\\data.ini"},
    {"Relative", ".\\data.vor"},
    {"BlanksKept", "  C:\\My Tools\\instfire.ini  "},
    {"ForwardSlashes", "C:/APP/FIREWALL/instfire.ini"},
    {"NetworkShare", "\\\\server\\share\\instfire.ini"},
    {"NoDriveLetter", "%:\\APP\\FIREWALL\\instfire.ini"},
    {"Empty", ""},
};

std::string PathName(const testing::TestParamInfo<PathCase>& info) { return info.param.name; }

class ProfileLookup : public testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override { ResetFake(); }
};

// Section and key VERSION, an empty default text (never a null pointer, which
// the profile lookup would take as a request for every key), a buffer of 2048
// and the path exactly as given.
TEST_P(ProfileLookup, IsOneCallWithThePathUnchanged) {
  const std::string& path = GetParam().path;
  Fake().profiles[path] = "17";
  EXPECT_EQ(ReadVersionStamp(AnsiString(path)), 17);
  EXPECT_EQ(Fake().profileCalls, std::vector<std::string>{"VERSION VERSION [] 2048 " + path});
}

INSTANTIATE_TEST_SUITE_P(Paths, ProfileLookup, testing::ValuesIn(kPaths), PathName);

struct LongValueCase {
  const char* name;
  std::string value;
  int32_t stamp;
  friend void PrintTo(const LongValueCase& c, std::ostream* os) { *os << c.name; }
};

// The lookup cuts a value to the 2047 characters its buffer holds; what is
// converted is what it delivered, not a text read further.
const LongValueCase kLongValues[] = {
    {"Exactly2047", std::string(2046, '0') + "9", 9},
    {"DigitCutOff", std::string(2046, '0') + "15", 1},
    {"JunkCutOff", std::string(2045, '0') + "42 junk", 42},
    {"DigitsCutToARangeValue", std::string(2037, '0') + "2147483647" + "0", 2147483647},
    {"SignCutOffAfterZeros", std::string(2047, '0') + "-5", 0},
};

std::string LongName(const testing::TestParamInfo<LongValueCase>& info) { return info.param.name; }

class LongStampValue : public testing::TestWithParam<LongValueCase> {
 protected:
  void SetUp() override { ResetFake(); }
};

TEST_P(LongStampValue, IsConvertedFromItsFirst2047Characters) {
  Fake().profiles["C:\\data.ini"] = GetParam().value;
  EXPECT_EQ(ReadVersionStamp("C:\\data.ini"), GetParam().stamp);
}

INSTANTIATE_TEST_SUITE_P(Values, LongStampValue, testing::ValuesIn(kLongValues), LongName);

// Whichever allocation of a read fails (the INI-file object, its copy of the
// path, the lookup's buffer), once or for good from then on, the class
// library's EOutOfMemory comes out with its text, for the run's handler to
// show; raising it needs no memory of its own.
TEST(StampMemory, AnyFailedAllocationIsOutOfMemory) {
  ResetFake();
  const AnsiString path("E:\\APP\\FIREWALL\\instfire.ini");
  Fake().profiles[path.str()] = "5";
  const auto read = [&] { ReadVersionStamp(path); };
  const int allocations = AllocationsOf(read);
  ASSERT_GT(allocations, 0);

  for (int n = 1; n <= allocations; ++n) {
    for (const bool exhausted : {false, true}) {
      EXPECT_EQ(OutcomeWhenAllocationFails(n, exhausted, read), "M\xE9moire insuffisante")
          << "allocation " << n << " of " << allocations << (exhausted ? " and every one after it" : "");
    }
  }
}

}  // namespace
