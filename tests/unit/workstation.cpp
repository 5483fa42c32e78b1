/*
 * Sets up a modelled workstation in the test doubles' shared state, calls WinMain on it, and turns
 * the files and registry left behind into values a test can compare. The runs do not reset that
 * state, so ArrangeWorkstation comes first wherever a fresh start matters. AllocationsOfARun gives
 * the range of n for RunFailingAllocation, and RegistryLines taken before and after a run feed
 * Changes.
 */
#include "workstation.h"

#include <algorithm>

#include "classlib/Forms.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLineTail, int showCommand);

FakeFile Configuration(int version) {
  std::string text = "[VERSION]\r\nVERSION=" + std::to_string(version) + "\r\n[RULES]\r\n";
  // Version 2 gives allow0=tcp:2 and allow1=tcp:2; version 0 gives no rules.
  for (int rule = 0; rule < version; ++rule)
    text += "allow" + std::to_string(rule) + "=tcp:" + std::to_string(version) + "\r\n";
  return {text};
}

int VersionOf(const FakeFile& file) {
  // Only versions 0 to 9 are recognised; a whole configuration of version 10 gives -1.
  for (int version = 0; version < 10; ++version) {
    if (file == Configuration(version)) return version;
  }
  return -1;
}

void ArrangeWorkstation(const Files& files) {
  ResetFake();
  Fake().modelFiles = true;
  // The NUL is added by hand because a registry string is stored with its terminator.
  Fake().keys[Path::PlatformKey]["Platform"] = {REG_SZ, std::string("ZEMO") + '\0'};
  Fake().keys[Path::RunKey]["Firewall.exe"] = {REG_SZ, std::string("C:\\APP\\FIREWALL\\Firewall.exe") + '\0'};
  Fake().files = files;
}

namespace {

// WinMain as the process frame calls it, with the application object made;
// allocation n of the run fails (0: none). True when the run was killed.
bool RunWithApplication(const char* tail, int failAllocation, int* exitCode) {
  TApplication application(nullptr);
  Application = &application;
  std::string modifiableTail = tail;
  bool killed = false;
  // Armed only now, so that building the application object and the tail is not counted.
  FailAllocation(failAllocation);
  try {
    const int result = WinMain(nullptr, nullptr, modifiableTail.data(), 0);
    if (exitCode != nullptr) *exitCode = result;
  } catch (const RunKilled&) {
    killed = true;
  }
  // Cleared before the local object it points to is destroyed.
  Application = nullptr;
  return killed;
}

}  // namespace

bool RunOnce(const char* tail, int* exitCode) { return RunWithApplication(tail, 0, exitCode); }

int AllocationsOfARun(const char* tail) {
  RunWithApplication(tail, 0, nullptr);
  return CountedAllocations();
}

int RunFailingAllocation(const char* tail, int n) {
  // Stays -1 when the run is killed, since no result is stored then.
  int exitCode = -1;
  RunWithApplication(tail, n, &exitCode);
  // Disarmed so that an n the run never reached cannot fail an allocation of the test itself.
  FailAllocation(0);
  return exitCode;
}

Lines RegistryLines() {
  Lines lines;
  for (const auto& [key, values] : Fake().keys) {
    lines.push_back(Fake().volatileKeys.count(key) != 0 ? key + " (volatile)" : key);
    for (const auto& [name, value] : values) {
      // c_str() ends the text at its first NUL, which leaves the stored terminator out.
      lines.push_back(key + ": " + name + " = " +
                      (value.type == REG_SZ ? value.data.c_str() : "type " + std::to_string(value.type)));
    }
  }
  return lines;
}

Lines Changes(const Lines& before, const Lines& after) {
  Lines changes;
  // A changed value shows twice: its new line here, its old one below as "gone".
  for (const std::string& line : after) {
    if (std::find(before.begin(), before.end(), line) == before.end()) changes.push_back(line);
  }
  for (const std::string& line : before) {
    if (std::find(after.begin(), after.end(), line) == after.end()) changes.push_back("gone " + line);
  }
  return changes;
}
