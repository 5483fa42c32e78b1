// The registry lookups against Wine's real registry, under test keys that
// each test makes and removes.
#include <gtest/gtest.h>

#include <string>

#include "classlib/SysUtils.h"
#include "open_handles.h"
#include "platform/win32.h"
#include "update/registry_lookups.h"

namespace {

const char* const kTestKey = "Software\\UpdaterTests";

// Works on both roots because the lookups can create keys under either. The results are ignored,
// as the keys are often not there.
void RemoveTestKeys() {
  RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestKey);
}

// Opens and never creates, so that looking for a key cannot bring it into being.
bool KeyExists(HKEY root, const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Subkeys and values of a key, -1 each when it cannot be opened.
std::pair<long, long> Contents(HKEY root, const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return {-1, -1};
  DWORD subkeys = 0, values = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  return {static_cast<long>(subkeys), static_cast<long>(values)};
}

class RegistryLookup : public testing::Test {
 protected:
  // Cleared before each test as well as after it, in case an earlier run ended before its
  // TearDown.
  void SetUp() override { RemoveTestKeys(); }
  void TearDown() override { RemoveTestKeys(); }

  // Creates the key with any missing parents and stores exactly the bytes of data: a terminating
  // NUL is there only if the case includes it. A failed assertion here leaves only this helper,
  // not the test that called it.
  static void SetValue(HKEY root, const char* path, const char* name, DWORD type, const std::string& data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size())),
        ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

// What a lookup of one value gives: its text, or the exception's message.
std::string Outcome(AnsiString (*lookup)(AnsiString, AnsiString), const char* key, const char* name) {
  // The two prefixes keep an empty text apart from a raised exception. Only ERegistryException is
  // turned into text; any other exception escapes and fails the test.
  try {
    return "text: " + lookup(key, name).str();
  } catch (const ERegistryException& e) {
    return "ERegistryException: " + e.Message.str();
  }
}

// With stored false, type and data are not used and the value is absent.
struct ValueCase {
  const char* name;
  bool stored;
  DWORD type;
  std::string data;
  std::string outcome;
  friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

// The message names the value, not its key.
const std::string kTypeMessage = "ERegistryException: Type de donn\xE9"
                                 "es incorrect pour 'Firewall.exe'";
const std::string kLongText(5000, 'q');

// The type matters only when there is data: a REG_DWORD of four bytes raises, an empty one reads
// as empty text. Strings end at their first NUL, so ZEMO, NUL, SOMETHING reads as ZEMO, and one
// stored without a NUL is still read whole. The lengths are spelled out because a std::string made
// from a plain literal would stop at the first NUL; the first case has 31 characters and its NUL,
// 32 bytes.
const ValueCase kValues[] = {
    {"String", true, REG_SZ, std::string("E:\\APP\\FIREWALL\\Firewall.exe -q\0", 32),
     "text: E:\\APP\\FIREWALL\\Firewall.exe -q"},
    {"StringWithoutItsNul", true, REG_SZ, "ZEMO", "text: ZEMO"},
    {"ExpandStringStaysUnexpanded", true, REG_EXPAND_SZ, std::string("%SystemDrive%\\APP\\fw.exe %TEMP%\0", 32),
     "text: %SystemDrive%\\APP\\fw.exe %TEMP%"},
    {"NulInTheMiddle", true, REG_SZ, std::string("ZEMO\0SOMETHING\0", 15), "text: ZEMO"},
    {"OnlyANul", true, REG_SZ, std::string("\0", 1), "text: "},
    {"ExpandOnlyANul", true, REG_EXPAND_SZ, std::string("\0", 1), "text: "},
    {"AccentedAnsiText", true, REG_SZ,
     std::string("C:\\Donn\xE9"
                 "es\\fw.exe\0",
                 17),
     "text: C:\\Donn\xE9"
     "es\\fw.exe"},
    {"LongString", true, REG_SZ, kLongText + std::string(1, '\0'), "text: " + kLongText},
    {"Dword", true, REG_DWORD, std::string("\x05\0\0\0", 4), kTypeMessage},
    {"Qword", true, 11 /* REG_QWORD */, std::string("\x05\0\0\0\0\0\0\0", 8), kTypeMessage},
    {"MultiString", true, REG_MULTI_SZ, std::string("ZEMO\0OTHER\0\0", 12), kTypeMessage},
    {"Binary", true, REG_BINARY, std::string("ZEMO", 4), kTypeMessage},
    {"NoTypeWithData", true, REG_NONE, std::string("Z", 1), kTypeMessage},
    {"EmptyString", true, REG_SZ, "", "text: "},
    {"EmptyExpandString", true, REG_EXPAND_SZ, "", "text: "},
    {"EmptyDword", true, REG_DWORD, "", "text: "},
    {"EmptyMultiString", true, REG_MULTI_SZ, "", "text: "},
    {"EmptyBinary", true, REG_BINARY, "", "text: "},
    {"EmptyNoType", true, REG_NONE, "", "text: "},
    {"Missing", false, REG_NONE, "", "text: "},
};

std::string ValueName(const testing::TestParamInfo<ValueCase>& info) { return info.param.name; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the one from RegistryLookup.
class RegistryValue : public RegistryLookup, public testing::WithParamInterface<ValueCase> {};

TEST_P(RegistryValue, ReadsAsItsTextOrRaises) {
  const ValueCase& c = GetParam();
  if (c.stored) {
    SetValue(HKEY_CURRENT_USER, kTestKey, "Firewall.exe", c.type, c.data);
  } else {
    // The key is made with another value in it, so this case meets a missing value rather than a
    // missing key.
    SetValue(HKEY_CURRENT_USER, kTestKey, "Other", REG_SZ, std::string("x\0", 2));
  }
  const long handles = OpenHandles();
  // OpenHandles gives -1 when it cannot tell; without this check, two failed counts would be equal
  // and pass.
  ASSERT_GT(handles, 0);
  EXPECT_EQ(Outcome(ReadCurrentUserString, "Software\\UpdaterTests\\", "Firewall.exe"), c.outcome);
  // Nothing was stored under the machine root, so this lookup makes the key there too; TearDown
  // removes it from both roots.
  EXPECT_EQ(Outcome(ReadLocalMachineString, "Software\\UpdaterTests\\", "Firewall.exe"), "text: ")
      << "the machine-wide key is another one";
  // No key handle outlives a lookup, an exception included.
  EXPECT_EQ(OpenHandles(), handles);
}

INSTANTIATE_TEST_SUITE_P(Types, RegistryValue, testing::ValuesIn(kValues), ValueName);

TEST_F(RegistryLookup, MachineWideValueIsReadUnderTheMachineRoot) {
  // The same path is then read under both roots, so a lookup that went to the wrong one would
  // show.
  SetValue(HKEY_LOCAL_MACHINE, "Software\\UpdaterTests\\VORDA", "Platform", REG_SZ, std::string("ZEMO\0", 5));
  EXPECT_EQ(Outcome(ReadLocalMachineString, "Software\\UpdaterTests\\VORDA\\", "Platform"), "text: ZEMO");
  EXPECT_EQ(Outcome(ReadCurrentUserString, "Software\\UpdaterTests\\VORDA\\", "Platform"), "text: ");
}

// A missing key is created, empty, on the way to finding nothing; it stays,
// and the next lookup opens it.
TEST_F(RegistryLookup, MissingKeyIsCreatedEmptyAndStays) {
  const long handles = OpenHandles();
  ASSERT_GT(handles, 0);
  for (auto lookup : {ReadCurrentUserString, ReadLocalMachineString}) {
    const HKEY root = lookup == ReadCurrentUserString ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    // The whole path has to be missing, its parent included, or the lookup would not have to
    // create it.
    ASSERT_FALSE(KeyExists(root, "Software\\UpdaterTests"));
    EXPECT_EQ(Outcome(lookup, "Software\\UpdaterTests\\Missing\\Run\\", "Firewall.exe"), "text: ");
    // No subkeys and no values: the key is made, but not the value that was looked for.
    EXPECT_EQ(Contents(root, "Software\\UpdaterTests\\Missing\\Run"), std::make_pair(0L, 0L));
    EXPECT_EQ(Outcome(lookup, "Software\\UpdaterTests\\Missing\\Run\\", "Firewall.exe"), "text: ");
    // The parent still holds just Run, so the second lookup made no further key.
    EXPECT_EQ(Contents(root, "Software\\UpdaterTests\\Missing"), std::make_pair(1L, 0L));
  }
  EXPECT_EQ(OpenHandles(), handles);
}

struct PathCase {
  const char* name;
  const char* path;
  std::string outcome;
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

// The paths that find the value all lead to the one key that the test makes; registry key names
// ignore letter case.
const PathCase kPaths[] = {
    {"Plain", "Software\\UpdaterTests\\Run", "text: C:\\fw.exe"},
    {"TrailingBackslash", "Software\\UpdaterTests\\Run\\", "text: C:\\fw.exe"},
    {"LeadingBackslash", "\\Software\\UpdaterTests\\Run", "text: C:\\fw.exe"},
    {"LeadingAndTrailingBackslash", "\\Software\\UpdaterTests\\Run\\", "text: C:\\fw.exe"},
    // Only one backslash is dropped; a key path that still begins with one is
    // refused by the registry, so nothing is found.
    {"TwoLeadingBackslashes", "\\\\Software\\UpdaterTests\\Run\\", "text: "},
    {"OtherLetterCase", "SOFTWARE\\updatertests\\RUN\\", "text: C:\\fw.exe"},
};

std::string PathName(const testing::TestParamInfo<PathCase>& info) { return info.param.name; }

class RegistryPath : public RegistryLookup, public testing::WithParamInterface<PathCase> {};

TEST_P(RegistryPath, NamesTheKey) {
  SetValue(HKEY_CURRENT_USER, "Software\\UpdaterTests\\Run", "Firewall.exe", REG_SZ, std::string("C:\\fw.exe\0", 10));
  EXPECT_EQ(Outcome(ReadCurrentUserString, GetParam().path, "Firewall.exe"), GetParam().outcome);
  // Run is the one subkey. A path taken wrongly could have left a stray key beside it, since
  // lookups create what they do not find.
  EXPECT_EQ(Contents(HKEY_CURRENT_USER, kTestKey), std::make_pair(1L, 0L)) << "no other key made";
}

INSTANTIATE_TEST_SUITE_P(Paths, RegistryPath, testing::ValuesIn(kPaths), PathName);

// An empty key path, with or without its one backslash, reads a value of the
// root itself and creates nothing.
TEST_F(RegistryLookup, EmptyPathReadsTheRootAndCreatesNothing) {
  // This value goes into the user's real root key, so its name is one that nothing else is likely
  // to use.
  const char* const name = "UpdaterTests root value";
  HKEY root = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
  // Five bytes: the four letters and the literal's NUL.
  ASSERT_EQ(RegSetValueExA(root, name, 0, REG_SZ, reinterpret_cast<const BYTE*>("ROOT"), 5), ERROR_SUCCESS);
  // Counted after the value is written, so that the comparison at the end shows only what the
  // lookups changed.
  const auto before = Contents(HKEY_CURRENT_USER, "");
  // The root handle opened above is still held at both counts, so it cancels out.
  const long handles = OpenHandles();
  ASSERT_GT(handles, 0);

  EXPECT_EQ(Outcome(ReadCurrentUserString, "", name), "text: ROOT");
  EXPECT_EQ(Outcome(ReadCurrentUserString, "\\", name), "text: ROOT");
  EXPECT_EQ(Outcome(ReadCurrentUserString, "", "UpdaterTests missing value"), "text: ");

  EXPECT_EQ(OpenHandles(), handles);
  EXPECT_EQ(Contents(HKEY_CURRENT_USER, ""), before);
  // RemoveTestKeys deletes only the test key, so a value in the root has to be removed here.
  RegDeleteValueA(root, name);
  RegCloseKey(root);
}

}  // namespace
