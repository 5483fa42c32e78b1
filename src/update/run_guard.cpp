#include "update/run_guard.h"

namespace {

// Every user may wait on the guard and release it, and nothing more: the
// guard that one user's run made serves the runs of every other user, and a
// stranger holding it can only make a run wait.
constexpr const char* kEveryoneMayWaitAndRelease = "D:(A;;0x00100001;;;WD)";

}  // namespace

RunGuard::~RunGuard() {
  Release();
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

bool RunGuard::Take(const AnsiString& name, DWORD limitMs) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ConvertStringSecurityDescriptorToSecurityDescriptorA(kEveryoneMayWaitAndRelease, SDDL_REVISION_1, &descriptor,
                                                       nullptr);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  // CreateMutexA would ask for every right on a guard that another user made,
  // which its descriptor refuses: ask only for what a run needs.
  mutex_ = CreateMutexExA(&attributes, name.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
  LocalFree(descriptor);
  if (mutex_ == nullptr) return false;
  const DWORD waited = WaitForSingleObject(mutex_, limitMs);
  held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  return held_;
}

void RunGuard::Release() {
  if (held_) ReleaseMutex(mutex_);
  held_ = false;
}
