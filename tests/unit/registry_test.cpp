// The registry lookups over a modelled registry: the text each answers, the
// keys it leaves, what Wine's registry cannot be made to do (refuse full
// access, fail a read after the size query, run out of memory), and that the
// key is closed on every way out.
#include <gtest/gtest.h>

#include <string>

#include "classlib/Registry.h"
#include "classlib/SysUtils.h"
#include "update/registry_lookups.h"
#include "workstation.h"

namespace {

// Reading and querying a key, but not changing it: what a user without
// administrative rights gets on a machine-wide key.
constexpr REGSAM kKeyRead = 0x20019u;

const char* const kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\";
const char* const kRunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string kToolLine("C:\\APP\\FIREWALL\\Firewall.exe\0", 29);

void StoreValue(const std::string& key, const std::string& name, DWORD type, const std::string& data) {
  Fake().keys[key][name] = FakeRegistryValue{type, data};
}

const std::string kZemo("ZEMO\0", 5);

// A value the registry holds before the lookup; without a key, none.
struct StoredValue {
  const char* key = nullptr;
  const char* name = nullptr;
  DWORD type = REG_SZ;
  std::string data;
};
const StoredValue kToolValue{.key = kRunKey, .name = "Firewall.exe", .data = kToolLine};
const StoredValue kPlatformValue{.key = "HKLM\\SOFTWARE\\VORDA", .name = "Platform", .data = kZemo};

// By default the tool's command line, registered and read in the user's
// autostart key.
struct LookupCase {
  const char* name;
  bool localMachine = false;
  const char* key = kRun;
  const char* valueName = "Firewall.exe";
  StoredValue stored = kToolValue;
  bool failSizeQuery = false;  // the size query fails with ERROR_ACCESS_DENIED
  bool mayOnlyRead = false;    // the registry grants reading and querying only
  std::string text = "C:\\APP\\FIREWALL\\Firewall.exe";
  Lines registryChanges = {};  // the keys the lookup created
  friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }
};

const LookupCase kLookups[] = {
    {.name = "ToolCommandLine"},
    {.name = "PlatformIdentity",
     .localMachine = true,
     .key = "SOFTWARE\\VORDA\\",
     .valueName = "Platform",
     .stored = kPlatformValue,
     .text = "ZEMO"},
    {.name = "LeadingBackslashDropped",
     .localMachine = true,
     .key = "\\SOFTWARE\\VORDA\\",
     .valueName = "Platform",
     .stored = kPlatformValue,
     .text = "ZEMO"},
    {.name = "OnlyOneLeadingBackslashDropped",
     .localMachine = true,
     .key = "\\\\SOFTWARE\\VORDA",
     .valueName = "Platform",
     .stored = kPlatformValue,
     .text = "",
     .registryChanges = {"HKLM\\\\SOFTWARE\\VORDA"}},
    {.name = "EmptyPathReadsTheRoot", .key = "", .stored = {.key = "HKCU", .name = "Firewall.exe", .data = kToolLine}},
    {.name = "BackslashAloneReadsTheRoot",
     .localMachine = true,
     .key = "\\",
     .valueName = "Platform",
     .stored = {.key = "HKLM", .name = "Platform", .type = REG_EXPAND_SZ, .data = std::string("%OS%\0", 5)},
     .text = "%OS%"},
    // A missing key is created to outlast a restart, with nothing in it.
    {.name = "MissingKeyIsCreated", .stored = {}, .text = "", .registryChanges = {kRunKey}},
    {.name = "MissingValue", .stored = {.key = kRunKey, .name = "Other.exe", .data = kToolLine}, .text = ""},
    {.name = "EmptyValueOfAnyTypeIsNoText",
     .stored = {.key = kRunKey, .name = "Firewall.exe", .type = REG_DWORD, .data = ""},
     .text = ""},
    {.name = "OnlyANul", .stored = {.key = kRunKey, .name = "Firewall.exe", .data = std::string(1, '\0')}, .text = ""},
    {.name = "RefusedSizeQueryIsNoValue", .failSizeQuery = true, .text = ""},
    // Full access refused: nothing is read, even though the value is there,
    // and nothing is created.
    {.name = "FullAccessRefused",
     .localMachine = true,
     .key = "SOFTWARE\\VORDA\\",
     .valueName = "Platform",
     .stored = kPlatformValue,
     .mayOnlyRead = true,
     .text = ""},
    {.name = "FullAccessRefusedOnAMissingKey", .stored = {}, .mayOnlyRead = true, .text = ""},
    {.name = "FullAccessToTheRootRefused",
     .key = "",
     .stored = {.key = "HKCU", .name = "Firewall.exe", .data = kToolLine},
     .mayOnlyRead = true,
     .text = ""},
};

std::string CaseName(const testing::TestParamInfo<LookupCase>& info) { return info.param.name; }

AnsiString Lookup(bool localMachine, const AnsiString& key, const AnsiString& valueName) {
  return localMachine ? ReadLocalMachineString(key, valueName) : ReadCurrentUserString(key, valueName);
}

class RegistryLookup : public testing::TestWithParam<LookupCase> {
 protected:
  void SetUp() override { ResetFake(); }
};

TEST_P(RegistryLookup, AnswersTheTextAndClosesTheKey) {
  const LookupCase& c = GetParam();
  if (c.stored.key != nullptr) StoreValue(c.stored.key, c.stored.name, c.stored.type, c.stored.data);
  Fake().failSizeQuery = c.failSizeQuery;
  if (c.mayOnlyRead) Fake().grantedAccess = kKeyRead;
  const Lines before = RegistryLines();
  std::string text;
  EXPECT_NO_THROW(text = Lookup(c.localMachine, c.key, c.valueName).str());
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(Changes(before, RegistryLines()), c.registryChanges);
  EXPECT_EQ(Fake().openHandles, 0);
}

INSTANTIATE_TEST_SUITE_P(Lookups, RegistryLookup, testing::ValuesIn(kLookups), CaseName);

struct FailureCase {
  const char* name;
  DWORD type;
  std::string data;
  bool readFails = false;  // the read after a successful size query fails
  std::string message;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

const std::string kTypeMessage = "Type de donn\xE9"
                                 "es incorrect pour 'Firewall.exe'";
const std::string kReadMessage = "Echec \xE0 l'obtention des donn\xE9"
                                 "es pour 'Firewall.exe'";

const FailureCase kFailures[] = {
    {.name = "Dword", .type = REG_DWORD, .data = std::string("\x05\0\0\0", 4), .message = kTypeMessage},
    {.name = "MultiString", .type = REG_MULTI_SZ, .data = std::string("a\0b\0\0", 5), .message = kTypeMessage},
    {.name = "Binary", .type = REG_BINARY, .data = std::string("\x01", 1), .message = kTypeMessage},
    {.name = "NoType", .type = REG_NONE, .data = std::string("x\0", 2), .message = kTypeMessage},
    {.name = "ReadFailsForAString", .type = REG_SZ, .data = kToolLine, .readFails = true, .message = kReadMessage},
    // The read comes before the type test: its failure is what is reported.
    {.name = "ReadFailsForADword",
     .type = REG_DWORD,
     .data = std::string("\x05\0\0\0", 4),
     .readFails = true,
     .message = kReadMessage},
};

std::string FailureName(const testing::TestParamInfo<FailureCase>& info) { return info.param.name; }

class RegistryFailure : public testing::TestWithParam<FailureCase> {
 protected:
  void SetUp() override { ResetFake(); }
};

TEST_P(RegistryFailure, RaisesTheMessageNamingTheValueAfterClosingTheKey) {
  const FailureCase& c = GetParam();
  StoreValue(kRunKey, "Firewall.exe", c.type, c.data);
  Fake().failSecondQuery = c.readFails;
  try {
    ReadCurrentUserString(kRun, "Firewall.exe");
    ADD_FAILURE() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message.str(), c.message);
  }
  EXPECT_EQ(Fake().openHandles, 0);
}

INSTANTIATE_TEST_SUITE_P(Values, RegistryFailure, testing::ValuesIn(kFailures), FailureName);

TEST(RegistryFailure, IsOfTheClassLibrarysExceptionFamily) {
  ResetFake();
  StoreValue(kRunKey, "Firewall.exe", REG_DWORD, std::string("\x05\0\0\0", 4));
  EXPECT_THROW(ReadCurrentUserString(kRun, "Firewall.exe"), Exception);
}

// A missing key is created by the lookup and stays; the next lookup opens
// it like any other.
TEST(RegistryKey, MissingKeyIsCreatedAndFoundAgain) {
  ResetFake();
  EXPECT_EQ(ReadCurrentUserString(kRun, "Firewall.exe").str(), "");
  ASSERT_EQ(Fake().keys.count(kRunKey), 1u);
  EXPECT_TRUE(Fake().keys[kRunKey].empty());
  StoreValue(kRunKey, "Firewall.exe", REG_SZ, kToolLine);
  EXPECT_EQ(ReadCurrentUserString(kRun, "Firewall.exe").str(), "C:\\APP\\FIREWALL\\Firewall.exe");
  EXPECT_EQ(Fake().openHandles, 0);
}

// Whichever allocation of a lookup fails, once or for good from then on, the
// class library's EOutOfMemory comes out with its text, and the key is closed.
TEST(RegistryMemory, AnyFailedAllocationIsOutOfMemoryWithTheKeyClosed) {
  ResetFake();
  StoreValue(kRunKey, "Firewall.exe", REG_SZ, kToolLine);
  const AnsiString key(kRun), name("Firewall.exe");
  const auto lookup = [&] { ReadCurrentUserString(key, name); };
  const int allocations = AllocationsOf(lookup);
  ASSERT_GT(allocations, 0);

  for (int n = 1; n <= allocations; ++n) {
    for (const bool exhausted : {false, true}) {
      EXPECT_EQ(OutcomeWhenAllocationFails(n, exhausted, lookup), "M\xE9moire insuffisante")
          << "allocation " << n << " of " << allocations << (exhausted ? " and every one after it" : "");
      EXPECT_EQ(Fake().openHandles, 0) << "allocation " << n;
    }
  }
}

}  // namespace
