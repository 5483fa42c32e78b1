#include "update/run_guard.h"

namespace {

// Every user may wait on the guard and release it, and nothing more: the
// guard that one user's run made serves the runs of every other user, and a
// stranger holding it can only make a run wait.
constexpr const char* kEveryoneMayWaitAndRelease = "D:(A;;0x00100001;;;WD)";

}  // namespace

RunGuard::RunGuard(const AnsiString& name, DWORD limitMs) {
  unique_hlocal_security_descriptor descriptor;
  // Without its descriptor the guard would get its maker's default one, which
  // shuts out the runs of every other user for as long as it exists: such a
  // run goes without the guard and installs nothing, like one that waited.
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kEveryoneMayWaitAndRelease, SDDL_REVISION_1,
                                                            descriptor.put(), nullptr)) {
    return;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
  // CreateMutexA would ask for every right on a guard that another user made,
  // which its descriptor refuses: ask only for what a run needs.
  unique_handle mutex(CreateMutexExA(&attributes, name.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE));
  if (!mutex) return;
  const DWORD waited = WaitForSingleObject(mutex.get(), limitMs);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) mutex_ = std::move(mutex);
}

RunGuard::~RunGuard() {
  if (mutex_) ReleaseMutex(mutex_.get());
}
