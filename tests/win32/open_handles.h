// How many handles the test process holds, to show that an operation closes
// every handle it opens. Wine answers GetProcessHandleCount with 0, but lists
// each process's handles in the system handle information.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <vector>

namespace open_handles_detail {
// One row of SystemHandleInformation, in the layout Wine fills in.
struct HandleEntry {
  ULONG ownerPid;
  BYTE objectType;
  BYTE flags;
  USHORT value;
  PVOID object;
  ACCESS_MASK access;
};
struct HandleTable {
  ULONG count;
  HandleEntry entries[1];
};
constexpr int kSystemHandleInformation = 16;
}  // namespace open_handles_detail

// -1 when the system does not say.
inline long OpenHandles() {
  using namespace open_handles_detail;
  // The first exception a process throws makes Wine open two handles of its
  // own, which stay: throw one before counting, so that a count taken around
  // an operation that throws shows only that operation's handles.
  static const bool settled = [] {
    try {
      throw 0;
    } catch (int) {
    }
    return true;
  }();
  (void)settled;
  std::vector<char> buffer(1 << 22);
  ULONG length = 0;
  if (NtQuerySystemInformation(static_cast<SYSTEM_INFORMATION_CLASS>(kSystemHandleInformation), buffer.data(),
                               static_cast<ULONG>(buffer.size()), &length) != 0) {
    return -1;
  }
  const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
  long count = 0;
  for (ULONG i = 0; i < table->count; ++i) {
    if (table->entries[i].ownerPid == GetCurrentProcessId()) ++count;
  }
  return count;
}
