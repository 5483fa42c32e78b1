// Test doubles for the Win32 functions the program calls, for the native
// build: an in-memory registry and profile store, and a record of every call
// that reaches the file system, processes and the screen.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "classlib/SysUtils.h"
#include "platform/win32.h"

struct FakeRegistryValue {
  DWORD type = REG_SZ;
  std::string data;  // the stored bytes, a string's NUL included
};

struct FakeMessageBox {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
  std::vector<std::string> filesThen;  // the modelled files there while it was shown
};

// A file of the modelled file system: its bytes and its attribute marks.
struct FakeFile {
  std::string bytes;
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  bool operator==(const FakeFile& other) const { return bytes == other.bytes && attributes == other.attributes; }
};

struct FakeWin32 {
  // Registry: keys by "root\path" with no trailing backslash, as created.
  std::map<std::string, std::map<std::string, FakeRegistryValue>> keys;
  // Keys created with REG_OPTION_VOLATILE, which the next start of Windows
  // would lose.
  std::set<std::string> volatileKeys;
  // Rights the registry grants on open: asking for any right outside them is
  // refused with ERROR_ACCESS_DENIED, as for a user who may only read a key.
  REGSAM grantedAccess = 0xFFFFFFFFu;
  bool failSecondQuery = false;  // the read after a successful size query fails
  bool failSizeQuery = false;    // the size query fails with ERROR_ACCESS_DENIED
  int openHandles = 0;
  std::vector<std::string> registryCalls;  // "RegCreateKeyExA root path access options", ...

  // Profiles: file path -> the value GetPrivateProfileStringA finds for
  // section VERSION, key VERSION.
  std::map<std::string, std::string> profiles;
  std::vector<std::string> profileCalls;

  std::vector<std::string> fileCalls;  // "CopyFileA src dst 0", "SetFileAttributesA path 128", ...
  // With modelFiles, the file calls act on files (by path as given) as
  // Windows acts on a disk: a copy refuses a read-only or hidden target, a
  // delete a read-only file, a move an existing target unless told to
  // replace it, and ReplaceFileA leaves what its documented failures leave.
  // Without it they only record their calls and succeed.
  bool modelFiles = false;
  std::map<std::string, FakeFile> files;
  // Folders that are not there at all (a current directory removed, a share
  // gone): a copy from a path in one fails with ERROR_PATH_NOT_FOUND, where a
  // missing file in a folder that is there fails with ERROR_FILE_NOT_FOUND.
  std::set<std::string> foldersGone;
  // A call named here fails with the error given: CopyFileA then leaves the
  // first half of its target written, as a full disk does.
  std::map<std::string, DWORD> failing;
  DWORD lastError = 0;
  // A killed run: with stopAfterChanges = n > 0 the n-th change to the
  // modelled files is the last. Right after it the double throws RunKilled,
  // and from then on every file call fails and changes nothing, as after a
  // kill or a power cut. ReplaceFileA with a backup name is two changes, as
  // on Windows: the old file to the backup name, then the new one into place.
  int stopAfterChanges = 0;
  bool killed = false;
  std::vector<std::string> changeLog;  // one line per change, e.g. "MoveFileExA a b 0x8"
  // The changes made while no run held the guard: every file the run stages
  // through or installs is another run's too while it waits.
  std::vector<std::string> changedWithoutGuard;
  // The run guard, the started tool and the boxes, in the order they
  // happened: "guard taken", "guard let go", "tool started", "tool ended" (a
  // wait on it with no time limit) or "tool waited for <ms> ms", "box shown".
  std::vector<std::string> eventLog;
  // What WaitForSingleObject answers for the guard: WAIT_TIMEOUT when another
  // run keeps it past the limit, WAIT_ABANDONED when a killed run left it.
  DWORD guardWait = WAIT_OBJECT_0;
  // The guard's descriptor cannot be made (memory exhausted), or the guard
  // neither made nor opened (ERROR_ACCESS_DENIED: a stranger made it first
  // with a descriptor that shuts runs out).
  bool descriptorFails = false;
  bool guardRefused = false;
  // The guard as the run asked for it: its name, the rights asked for, the
  // descriptor text it was given ("" for none) and the limit of the wait.
  std::string guardName, guardDescriptor;
  DWORD guardAccess = 0, guardLimit = 0;
  // Handles, descriptors and other system objects handed out and not yet
  // closed or freed.
  int openObjects = 0;
  bool startFails = false;
  std::string startedCommandLine, startedDirectory;
  STARTUPINFOA startedWith{};
  bool processRecordZeroOnEntry = false;
  // CreateProcessA may work in the command-line buffer it is given; the fake
  // does, so that a caller handing over its own string sees it changed.
  bool overwriteCommandLine = false;

  std::string commandLine = "Updater.exe";
  std::string modulePath = "C:\\Tools\\UPDATER.EXE";
  std::vector<FakeMessageBox> boxes;
  std::map<HWND, std::string> windows;

  // KERNEL32's SetDefaultDllDirectories as GetProcAddress finds it: null on
  // Windows 7 without its loader update, which lacks it.
  BOOL(WINAPI* setDefaultDllDirectories)(DWORD flags) = nullptr;
  // GetProcAddress and SetDllDirectoryA, in order, e.g.
  // GetProcAddress("SetDefaultDllDirectories"), SetDllDirectoryA(""); a call
  // made once the application window exists says so.
  std::vector<std::string> loaderCalls;
  // Each box also written to standard error, for a test that watches a child
  // process which ends before its records can be read.
  bool boxesToStandardError = false;
};

// What the doubles throw at the moment a run is killed: outside the class
// library's family, so that nothing in the run catches it.
struct RunKilled {};

// Fails the n-th allocation through the global operator new from now on
// (1 for the next one), once; 0 fails none. Allocations the fakes make for
// their own records are neither counted nor failed.
void FailAllocation(int n);
// Memory exhausted for good: the n-th allocation and every one after it fail,
// until the next FailAllocation call.
void FailAllocationsFrom(int n);
// Allocations counted since the last FailAllocation call.
int CountedAllocations();

// How many allocations one call of run makes, with none failed.
template <class Run>
int AllocationsOf(Run&& run) {
  FailAllocation(0);
  run();
  return CountedAllocations();
}

// What one call of run ends with when allocation n fails, once or (exhausted)
// with every one after it: the EOutOfMemory text, or what else happened. The
// text is copied only once allocations work again.
template <class Run>
std::string OutcomeWhenAllocationFails(int n, bool exhausted, Run&& run) {
  const char* outcome = "no exception";
  const char* message = nullptr;
  exhausted ? FailAllocationsFrom(n) : FailAllocation(n);
  try {
    run();
  } catch (const EOutOfMemory& e) {
    message = e.Message.c_str();
    FailAllocation(0);
    return message;
  } catch (...) {
    outcome = "another exception";
  }
  FailAllocation(0);
  return outcome;
}

// How a double reports an argument that Windows would refuse or crash on (a
// null where a value is needed): the unit tests fail the running test with
// it, the fuzz targets stop on it. Each harness links its own.
void ReportBadArgument(const std::string& what);

// The state every fake reads and writes; reset by each test that uses it.
FakeWin32& Fake();
void ResetFake();
std::string RegistryPath(HKEY root, const std::string& path);

// Adds a call to Fake().loaderCalls, for the doubles of what GetProcAddress
// hands out.
void RecordLoaderCall(const std::string& call);
