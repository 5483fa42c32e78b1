// The version stamp read through Wine's real profile lookup, over files the
// test writes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "scratch.h"
#include "update/version_stamps.h"

namespace {

struct StampFileCase {
  const char* name;
  std::optional<std::string> contents;  // none: no file
  int32_t stamp;
  friend void PrintTo(const StampFileCase& c, std::ostream* os) { *os << c.name; }
};

const std::string kBeyondTheBuffer = std::string(2046, '0') + "15";  // 2048 characters

const StampFileCase kFiles[] = {
    {"MissingFile", std::nullopt, 0},
    {"EmptyFile", "", 0},
    {"MissingSection", "[FIREWALL]\r\nVERSION=5\r\n", 0},
    {"MissingKey", "[VERSION]\r\nRELEASE=5\r\n", 0},
    {"EmptyValue", "[VERSION]\r\nVERSION=\r\n", 0},
    {"Crlf", "[VERSION]\r\nVERSION=42\r\n", 42},
    {"Lf", "[VERSION]\nVERSION=42\n", 42},
    {"NoFinalLineBreak", "[VERSION]\r\nVERSION=42", 42},
    {"AmongOtherSections",
     "[GENERAL]\r\nVERSION=5\r\nName=ZEMO\r\n[VERSION]\r\nRELEASE=7\r\nVERSION=42\r\nDATE=2004\r\n[RULES]\r\n"
     "VERSION=9\r\n",
     42},
    {"Negative", "[VERSION]\r\nVERSION=-1\r\n", -1},
    {"Hexadecimal", "[VERSION]\r\nVERSION=$80000000\r\n", INT32_MIN},
    {"NotANumber", "[VERSION]\r\nVERSION=1.2\r\n", 0},
    {"OutOfRange", "[VERSION]\r\nVERSION=2147483648\r\n", 0},
    // The lookup's own rules: names in any letter case, blanks around the
    // value dropped.
    {"OtherLetterCase", "[version]\r\nVersion=8\r\n", 8},
    {"BlanksAroundTheValue", "[VERSION]\r\nVERSION =  42  \r\n", 42},
    {"Exactly2047Characters", "[VERSION]\r\nVERSION=" + std::string(2046, '0') + "9\r\n", 9},
    // Cut to the 2047 characters the buffer holds, then converted: "...01".
    {"Over2047Characters", "[VERSION]\r\nVERSION=" + kBeyondTheBuffer + "\r\n", 1},
};

std::string FileName(const testing::TestParamInfo<StampFileCase>& info) { return info.param.name; }

class StampFile : public testing::TestWithParam<StampFileCase> {
 protected:
  ScratchFolder folder{"UpdaterStampTests"};
};

TEST_P(StampFile, ReadsAsItsStampAndIsLeftAsItWas) {
  const StampFileCase& c = GetParam();
  const std::string path = folder / (std::string(c.name) + ".ini");
  if (c.contents) WriteFileBytes(path, *c.contents);

  EXPECT_EQ(ReadVersionStamp(AnsiString(path.c_str())), c.stamp);

  if (c.contents) {
    EXPECT_EQ(ReadFileBytes(path), *c.contents);
  } else {
    EXPECT_FALSE(FileExists(path)) << "the read made the file";
  }
}

INSTANTIATE_TEST_SUITE_P(Files, StampFile, testing::ValuesIn(kFiles), FileName);

// Two reads in a row, of two files, each give their own stamp: nothing of
// the first read is left to the second.
TEST(StampFiles, InstalledThenDeliveredAreReadEachOnItsOwn) {
  ScratchFolder folder{"UpdaterStampPair"};
  WriteFileBytes(folder / "instfire.ini", "[VERSION]\r\nVERSION=3\r\n");
  WriteFileBytes(folder / "data.ini", "[VERSION]\r\nVERSION=4\r\n");
  EXPECT_EQ(ReadVersionStamp(AnsiString((folder / "instfire.ini").c_str())), 3);
  EXPECT_EQ(ReadVersionStamp(AnsiString((folder / "data.ini").c_str())), 4);
  // Replaced between two reads, as the staging copy does between runs.
  WriteFileBytes(folder / "data.ini", "[VERSION]\r\nVERSION=6\r\n");
  EXPECT_EQ(ReadVersionStamp(AnsiString((folder / "data.ini").c_str())), 6);
}

}  // namespace
