// The application manifest as Windows reads it when the program starts: an
// activation context made from Updater.exe's manifest resource (id 1, the one
// CreateProcess reads), queried back through Win32. A manifest that Windows'
// parser rejects, or reads differently from what it says, fails here even when
// it is well-formed XML.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "updater_driver.h"

namespace {

// The layout Windows 10 and Wine fill in; the SDK headers here lack MaxVersionTested.
struct CompatibilityElement {
  GUID id;
  ACTCTX_COMPATIBILITY_ELEMENT_TYPE type;
  ULONGLONG maxVersionTested;
};
// A count followed by that many elements; the array of one only marks where they start. An element
// takes 32 bytes (16 for the GUID, 4 for the type, 4 of padding, 8 for the version) and the first
// lies at offset 8, so five entries make 8 + 5 * 32 = 168 bytes.
struct CompatibilityInformation {
  DWORD count;
  CompatibilityElement elements[1];
};

// Each test gets its own context, which is only queried and never activated, so the test process
// keeps running under its own manifest.
class ManifestOfUpdater : public testing::Test {
 protected:
  void SetUp() override {
    const std::string image = WindowsPathOf(UPDATER_PATH);
    ACTCTXA request{};
    request.cbSize = sizeof request;
    // Without this flag lpResourceName would be ignored.
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = image.c_str();
    request.lpResourceName = MAKEINTRESOURCEA(1);  // CREATEPROCESS_MANIFEST_RESOURCE_ID
    context_ = CreateActCtxA(&request);
    ASSERT_NE(context_, INVALID_HANDLE_VALUE) << "no activation context from " << image << ", error " << GetLastError();
  }
  void TearDown() override {
    // CreateActCtxA reports failure as INVALID_HANDLE_VALUE, not null, and TearDown runs even when
    // the assertion in SetUp has failed.
    if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
  }

  // Asks twice: the first call has no buffer and is expected to fail, leaving the size in needed;
  // the second fills a buffer of that size. An empty result means failure, so callers check the
  // size before reading. index picks one assembly and stays null for what concerns the whole
  // context.
  std::vector<unsigned char> Query(ULONG what, DWORD* index = nullptr) const {
    SIZE_T needed = 0;
    QueryActCtxW(0, context_, index, what, nullptr, 0, &needed);
    std::vector<unsigned char> buffer(needed);
    if (needed == 0 || !QueryActCtxW(0, context_, index, what, buffer.data(), buffer.size(), &needed)) buffer.clear();
    return buffer;
  }

  // A failed query, a value too long for 64 characters included, gives "(not set)", which matches
  // no expected value and shows up readably in the test's message.
  std::wstring Setting(const wchar_t* nameSpace, const wchar_t* name) const {
    wchar_t value[64] = {};
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, context_, nameSpace, name, value, 64, &written)) return L"(not set)";
    return value;
  }

  HANDLE context_ = INVALID_HANDLE_VALUE;
};

TEST_F(ManifestOfUpdater, AsksForTheHighestAvailableRightsWithoutUiAccess) {
  const std::vector<unsigned char> buffer = Query(RunlevelInformationInActivationContext);
  ASSERT_EQ(buffer.size(), sizeof(ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION));
  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel;
  std::memcpy(&runLevel, buffer.data(), sizeof runLevel);
  EXPECT_EQ(runLevel.RunLevel, ACTCTX_RUN_LEVEL_HIGHEST_AVAILABLE);
  EXPECT_EQ(runLevel.UiAccess, 0u);
}

TEST_F(ManifestOfUpdater, NamesEveryWindowsFromVistaOn) {
  struct Row {
    const char* name;
    GUID id;
  };
  const Row rows[] = {
      {"Vista", {0xe2011457, 0x1546, 0x43c5, {0xa5, 0xfe, 0x00, 0x8d, 0xee, 0xe3, 0xd3, 0xf0}}},
      {"7", {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}}},
      {"8", {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}}},
      {"8.1", {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}}},
      {"10 and 11", {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}}},
  };
  const std::vector<unsigned char> buffer = Query(CompatibilityInformationInActivationContext);
  ASSERT_GE(buffer.size(), offsetof(CompatibilityInformation, elements));
  DWORD count = 0;
  std::memcpy(&count, buffer.data(), sizeof count);
  // The size must fit the count exactly, so that the copy below cannot read past the buffer.
  ASSERT_EQ(buffer.size(), offsetof(CompatibilityInformation, elements) + count * sizeof(CompatibilityElement));
  std::vector<CompatibilityElement> elements(count);
  std::memcpy(elements.data(), buffer.data() + offsetof(CompatibilityInformation, elements),
              count * sizeof(CompatibilityElement));
  for (const Row& row : rows) {
    bool named = false;
    for (const CompatibilityElement& element : elements) {
      // The type is compared too, since the list can also hold entries that are not operating
      // systems.
      named = named || (element.type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS && IsEqualGUID(element.id, row.id));
    }
    EXPECT_TRUE(named) << "Windows " << row.name << " is not a supported OS";
  }
  // Together with the loop this makes the list exact: five different systems found among five
  // entries leave no room for another.
  EXPECT_EQ(count, std::size(rows));
}

TEST_F(ManifestOfUpdater, IsAwareOfEachMonitorsScale) {
  // A null namespace stands for the default settings namespace. Systems that know dpiAwareness
  // prefer it to dpiAware, which serves the older ones, so both are checked.
  EXPECT_EQ(Setting(nullptr, L"dpiAware"), L"true");
  EXPECT_EQ(Setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"), L"PerMonitorV2");
}

TEST_F(ManifestOfUpdater, BindsCommonControlsSix) {
  const std::vector<unsigned char> details = Query(ActivationContextDetailedInformation);
  ASSERT_GE(details.size(), sizeof(ACTIVATION_CONTEXT_DETAILED_INFORMATION));
  ACTIVATION_CONTEXT_DETAILED_INFORMATION context;
  std::memcpy(&context, details.data(), sizeof context);
  std::wstring bound;
  // Index 1 is the program itself; its dependencies follow.
  for (DWORD index = 1; index <= context.ulAssemblyCount; ++index) {
    const std::vector<unsigned char> buffer = Query(AssemblyDetailedInformationInActivationContext, &index);
    ASSERT_FALSE(buffer.empty()) << "assembly " << index;
    const auto* assembly = reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(buffer.data());
    // The identity is a pointer into buffer, so its text is copied before buffer goes at the end
    // of the pass.
    bound += std::wstring(assembly->lpAssemblyEncodedAssemblyIdentity) + L"\n";
  }
  // The comma ends the name in an encoded identity, so a longer name that merely begins the same
  // way does not match.
  EXPECT_NE(bound.find(L"Microsoft.Windows.Common-Controls,"), std::wstring::npos)
      << std::string(bound.begin(), bound.end());
  EXPECT_NE(bound.find(L"version=\"6."), std::wstring::npos) << std::string(bound.begin(), bound.end());
}

}  // namespace
