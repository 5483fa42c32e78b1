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

struct LookupCase {
  const char* name;
  bool localMachine;
  const char* key;
  const char* valueName;
  void (*arrange)();
  std::string text;
  Lines registryChanges;  // the keys the lookup created
  friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }
};

const std::string kZemo("ZEMO\0", 5);

const LookupCase kLookups[] = {
    {"ToolCommandLine",
     false,
     kRun,
     "Firewall.exe",
     [] { StoreValue(kRunKey, "Firewall.exe", REG_SZ, kToolLine); },
     "C:\\APP\\FIREWALL\\Firewall.exe",
     {}},
    {"PlatformIdentity",
     true,
     "SOFTWARE\\VORDA\\",
     "Platform",
     [] { StoreValue("HKLM\\SOFTWARE\\VORDA", "Platform", REG_SZ, kZemo); },
     "ZEMO",
     {}},
    {"LeadingBackslashDropped",
     true,
     "\\SOFTWARE\\VORDA\\",
     "Platform",
     [] { StoreValue("HKLM\\SOFTWARE\\VORDA", "Platform", REG_SZ, kZemo); },
     "ZEMO",
     {}},
    {"OnlyOneLeadingBackslashDropped",
     true,
     "\\\\SOFTWARE\\VORDA",
     "Platform",
     [] { StoreValue("HKLM\\SOFTWARE\\VORDA", "Platform", REG_SZ, kZemo); },
     "",
     {"HKLM\\\\SOFTWARE\\VORDA"}},
    {"EmptyPathReadsTheRoot",
     false,
     "",
     "Firewall.exe",
     [] { StoreValue("HKCU", "Firewall.exe", REG_SZ, kToolLine); },
     "C:\\APP\\FIREWALL\\Firewall.exe",
     {}},
    {"BackslashAloneReadsTheRoot",
     true,
     "\\",
     "Platform",
     [] { StoreValue("HKLM", "Platform", REG_EXPAND_SZ, std::string("%OS%\0", 5)); },
     "%OS%",
     {}},
    // A missing key is created to outlast a restart, with nothing in it.
    {"MissingKeyIsCreated", false, kRun, "Firewall.exe", [] {}, "", {kRunKey}},
    {"MissingValue", false, kRun, "Firewall.exe", [] { StoreValue(kRunKey, "Other.exe", REG_SZ, kToolLine); }, "", {}},
    {"EmptyValueOfAnyTypeIsNoText",
     false,
     kRun,
     "Firewall.exe",
     [] { StoreValue(kRunKey, "Firewall.exe", REG_DWORD, ""); },
     "",
     {}},
    {"OnlyANul",
     false,
     kRun,
     "Firewall.exe",
     [] { StoreValue(kRunKey, "Firewall.exe", REG_SZ, std::string(1, '\0')); },
     "",
     {}},
    {"RefusedSizeQueryIsNoValue",
     false,
     kRun,
     "Firewall.exe",
     [] {
       StoreValue(kRunKey, "Firewall.exe", REG_SZ, kToolLine);
       Fake().failSizeQuery = true;
     },
     "",
     {}},
    // Full access refused: nothing is read, even though the value is there,
    // and nothing is created.
    {"FullAccessRefused",
     true,
     "SOFTWARE\\VORDA\\",
     "Platform",
     [] {
       StoreValue("HKLM\\SOFTWARE\\VORDA", "Platform", REG_SZ, kZemo);
       Fake().grantedAccess = kKeyRead;
     },
     "",
     {}},
    {"FullAccessRefusedOnAMissingKey", false, kRun, "Firewall.exe", [] { Fake().grantedAccess = kKeyRead; }, "", {}},
    {"FullAccessToTheRootRefused",
     false,
     "",
     "Firewall.exe",
     [] {
       StoreValue("HKCU", "Firewall.exe", REG_SZ, kToolLine);
       Fake().grantedAccess = kKeyRead;
     },
     "",
     {}},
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
  c.arrange();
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
  bool readFails;
  std::string message;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

const std::string kTypeMessage = "Type de donn\xE9"
                                 "es incorrect pour 'Firewall.exe'";
const std::string kReadMessage = "Echec \xE0 l'obtention des donn\xE9"
                                 "es pour 'Firewall.exe'";

const FailureCase kFailures[] = {
    {"Dword", REG_DWORD, std::string("\x05\0\0\0", 4), false, kTypeMessage},
    {"MultiString", REG_MULTI_SZ, std::string("a\0b\0\0", 5), false, kTypeMessage},
    {"Binary", REG_BINARY, std::string("\x01", 1), false, kTypeMessage},
    {"NoType", REG_NONE, std::string("x\0", 2), false, kTypeMessage},
    {"ReadFailsForAString", REG_SZ, kToolLine, true, kReadMessage},
    // The read comes before the type test: its failure is what is reported.
    {"ReadFailsForADword", REG_DWORD, std::string("\x05\0\0\0", 4), true, kReadMessage},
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
