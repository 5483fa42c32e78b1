// The run guard on Wine's real kernel objects: a guard held elsewhere makes a
// run wait and, past its limit, give up; one released or abandoned by a
// killed run is taken; its descriptor lets every user wait on it and release
// it. Each test uses a guard name of its own, never the program's.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <thread>

#include "update/run_guard.h"  // with the platform header, sddl.h after windows.h
#include "updater_driver.h"

namespace {

std::string GuardName(const char* test) {
  return std::string("Global\\UpdaterTestGuard-") + test + "-" + std::to_string(GetCurrentProcessId());
}

// Another run, on a thread of its own: a mutex belongs to the thread that took it.
class OtherRun {
 public:
  explicit OtherRun(const std::string& name) {
    taken_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    letGo_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, name] {
      auto* guard = new RunGuard(name.c_str(), INFINITE);
      held_ = guard->Taken();
      SetEvent(taken_);
      WaitForSingleObject(letGo_, INFINITE);
      // Killed: the thread ends holding the guard, which nothing releases.
      if (abandon_) return;
      delete guard;
    });
    WaitForSingleObject(taken_, INFINITE);
  }
  ~OtherRun() {
    LetGo(false);
    CloseHandle(taken_);
    CloseHandle(letGo_);
  }
  bool Held() const { return held_; }
  void LetGo(bool abandon) {
    if (!thread_.joinable()) return;
    abandon_ = abandon;
    SetEvent(letGo_);
    thread_.join();
  }

 private:
  HANDLE taken_, letGo_;
  bool held_ = false, abandon_ = false;
  std::thread thread_;
};

TEST(RunGuard, WaitsForAnotherRunAndGivesUpAtTheLimit) {
  const std::string name = GuardName("Limit");
  OtherRun other(name);
  ASSERT_TRUE(other.Held());
  const DWORD started = GetTickCount();
  const RunGuard guard(name.c_str(), ScaledMs(300));
  EXPECT_FALSE(guard.Taken());
  EXPECT_GE(GetTickCount() - started, 250u) << "gave up before its limit";
}

// The other run let go of the guard, or was killed holding it.
TEST(RunGuard, TakenOnceTheOtherRunIsGone) {
  const struct {
    const char* name;
    bool killed;
  } rows[] = {{"Released", false}, {"Abandoned", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string name = GuardName(row.name);
    OtherRun other(name);
    other.LetGo(row.killed);
    const RunGuard guard(name.c_str(), ScaledMs(5000));
    EXPECT_TRUE(guard.Taken());
  }
}

// Every user may wait on the guard and release it, and only that: so the
// guard one user's run made serves the next user's run.
TEST(RunGuard, EveryUserMayWaitOnItAndReleaseIt) {
  const std::string name = GuardName("Descriptor");
  const RunGuard guard(name.c_str(), ScaledMs(5000));
  ASSERT_TRUE(guard.Taken());
  const HANDLE opened = OpenMutexA(READ_CONTROL, FALSE, name.c_str());
  ASSERT_NE(opened, nullptr) << GetLastError();
  DWORD needed = 0;
  GetKernelObjectSecurity(opened, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  std::unique_ptr<char[]> descriptor(new char[needed]);
  ASSERT_TRUE(GetKernelObjectSecurity(opened, DACL_SECURITY_INFORMATION, descriptor.get(), needed, &needed))
      << GetLastError();
  LPSTR text = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor.get(), SDDL_REVISION_1,
                                                                   DACL_SECURITY_INFORMATION, &text, nullptr));
  EXPECT_STREQ(text, "D:(A;;0x100001;;;WD)");
  LocalFree(text);
  CloseHandle(opened);
}

}  // namespace
