// The registry lookups against Wine's real registry, under a test key that
// each test makes and removes.
#include <gtest/gtest.h>

#include <string>

#include "classlib/SysUtils.h"
#include "platform/win32.h"
#include "update/registry_lookups.h"

namespace {

const char* const kTestKey = "Software\\UpdaterTests";

class RegistryLookup : public testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey); }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey); }

  static void SetValue(const char* name, DWORD type, const std::string& data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
  }
};

TEST_F(RegistryLookup, ReadsAStringValue) {
  SetValue("Firewall.exe", REG_SZ, std::string("E:\\APP\\FIREWALL\\Firewall.exe -q\0", 32));
  EXPECT_EQ(ReadCurrentUserString("Software\\UpdaterTests\\", "Firewall.exe").str(), "E:\\APP\\FIREWALL\\Firewall.exe -q");
}

TEST_F(RegistryLookup, ADwordValueRaisesTheTypeMessage) {
  SetValue("Platform", REG_DWORD, std::string("\x05\x00\x00\x00", 4));
  try {
    ReadCurrentUserString(kTestKey, "Platform");
    FAIL() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message.str(), "Type de donn\xE9" "es incorrect pour 'Platform'");
  }
}

}  // namespace
