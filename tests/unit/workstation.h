// A workstation over the test doubles, and one run of the program on it as
// the process frame makes it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fake_win32.h"

using Files = std::map<std::string, FakeFile>;
using Lines = std::vector<std::string>;

namespace Path {
inline const char* const Delivery = ".\\data.vor";
inline const char* const Staging = "C:\\data.ini";
inline const char* const Installed = "C:\\APP\\FIREWALL\\instfire.ini";
inline const char* const Backup = "C:\\APP\\FIREWALL\\instfire.bak";
inline const char* const RunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline const char* const PlatformKey = "HKLM\\SOFTWARE\\VORDA";
}  // namespace Path

// A configuration stamped with version, with rules of its own, so that a file
// cut short or mixed with another shows.
FakeFile Configuration(int version);
// The version of a whole Configuration, or -1.
int VersionOf(const FakeFile& file);

// A ZEMO workstation with the firewall tool registered at
// C:\APP\FIREWALL\Firewall.exe, holding files and nothing else.
void ArrangeWorkstation(const Files& files);

// One whole run with the tail given; true when it was killed on the way.
// exitCode is what WinMain returned.
bool RunOnce(const char* tail, int* exitCode = nullptr);
// The allocations one whole run makes.
int AllocationsOfARun(const char* tail);
// One whole run whose n-th allocation fails; what WinMain returned.
int RunFailingAllocation(const char* tail, int n);

// The modelled registry as "key" lines, "(volatile)" after a key that would
// not outlast a restart, and "key: value = text" lines ("type n" for a value
// that is not a string).
Lines RegistryLines();
// What after has that before had not, and "gone " with what it lost.
Lines Changes(const Lines& before, const Lines& after);
