/*
 * Stands in for the Windows calls the program makes, answering them from a registry, files, a
 * mutex and a process that exist only in memory. A typical double checks its arguments, records
 * the call in one shared state, then answers from the modelled data or with a failure the test
 * asked for. Changes to the modelled files end in Changed, which can stop the run at a chosen
 * change. The global operator new is replaced as well, so that a test can count allocations or
 * make them fail. ResetFake clears the records but not the allocation counters, which
 * FailAllocation restarts.
 */
#include "fake_win32.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Allocation failures: the class-library layer must turn a failed
// allocation into its own EOutOfMemory, so the tests fail one on purpose.
int failAt = 0;
// False fails just the allocation numbered failAt; true fails that one and those after it.
bool failFromThenOn = false;
// Allocations since the last FailAllocation or FailAllocationsFrom, leaving out those made during
// a pause.
int counted = 0;
// A depth and not a flag, so that a pause ending inside another one does not end the outer one
// too.
int paused = 0;

// The fakes' own bookkeeping allocates; it is not the program's doing.
struct PauseAllocationFailures {
  // Declared as the first statement of a double, so that the strings built for checks and records
  // after it are neither counted nor made to fail.
  PauseAllocationFailures() { ++paused; }
  ~PauseAllocationFailures() { --paused; }
  // A copy would lower the depth when destroyed without ever having raised it, leaving paused
  // below zero and the counting switched off.
  PauseAllocationFailures(const PauseAllocationFailures&) = delete;
  PauseAllocationFailures& operator=(const PauseAllocationFailures&) = delete;
};

std::string Hex(DWORD value) {
  // The longest text, 0xFFFFFFFF, takes 10 characters and the NUL, so 16 are enough for any DWORD.
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

// Quotation marks keep an empty text apart from a null one in a record: "" against NULL.
std::string Quoted(LPCSTR text) { return text == nullptr ? "NULL" : "\"" + std::string(text) + "\""; }
std::string OrNull(LPCSTR text) { return text == nullptr ? "NULL" : text; }

// The doubles check what Windows requires of their arguments: a program that
// hands one a null pointer where Windows needs a value fails its test with
// the call and the argument named, instead of crashing the test run. The
// call then fails as Windows fails it.
bool Missing(const void* argument, const char* call, const char* name) {
  // True means missing, so callers join their checks with || and stop at the first missing
  // argument: a call reports one of them, not all.
  if (argument != nullptr) return false;
  ReportBadArgument(std::string(call) + " was given no " + name);
  return true;
}

FakeWin32 state;

// The system objects the doubles hand out.
HANDLE const kProcessHandle = reinterpret_cast<HANDLE>(0x100);
// The handles are only compared and written down, never followed as pointers. Records write them
// in decimal: closing this one is recorded as "CloseHandle 512".
HANDLE const kThreadHandle = reinterpret_cast<HANDLE>(0x200);
HANDLE const kFileHandle = reinterpret_cast<HANDLE>(0x300);
HANDLE const kGuardHandle = reinterpret_cast<HANDLE>(0x500);
PSECURITY_DESCRIPTOR const kDescriptor = reinterpret_cast<PSECURITY_DESCRIPTOR>(0x600);
std::string descriptorText;  // what kDescriptor was made from
// Set by a wait on the guard that succeeds, cleared by ReleaseMutex and ResetFake. Changed reads
// it to list the file changes made without the guard.
bool guardHeld = false;
// Errors the guard's doubles answer with, beyond the native declarations.
const DWORD kNotEnoughMemory = 8;
const DWORD kNotOwner = 288;
const DWORD kVolatileOption = 1;   // REG_OPTION_VOLATILE
std::vector<std::string> handles;  // an open key handle is 1 + its index here

// The two predefined roots are compared first, since they are not indexes. Handle 1 is handles[0];
// a null handle or one past the end gives "?" instead of reading outside the vector.
std::string RootName(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return "HKLM";
  if (root == HKEY_CURRENT_USER) return "HKCU";
  auto index = reinterpret_cast<uintptr_t>(root);
  return index > 0 && index <= handles.size() ? handles[index - 1] : "?";
}

// A key path means the same with or without backslashes at its end, so they are dropped before
// paths are compared as text.
std::string Trimmed(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

// Entries are never removed on closing, so a closed handle's number is not given to another key
// until ResetFake empties the list.
HKEY NewHandle(const std::string& key) {
  handles.push_back(key);
  ++state.openHandles;
  return reinterpret_cast<HKEY>(static_cast<uintptr_t>(handles.size()));
}

// Works on the byte as unsigned, because a plain char may be negative and would then miss the
// upper range. There each small letter lies 32 above its capital, so 0xE9 becomes 0xC9. 0xF7 is
// left alone, as is its partner 0xD7 in Lower.
char Upper(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
  return c;
}

char Lower(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 32);
  return c;
}

}  // namespace

void* operator new(std::size_t size) {
  // A pause ends the test before the count goes up. The count goes up even when no failure is set,
  // which is what lets CountedAllocations work. After FailAllocation(3), allocations 1 and 2 pass
  // and the third throws.
  if (paused == 0 && ++counted >= failAt && failAt != 0 && (counted == failAt || failFromThenOn)) {
    // A single failure disarms itself, while FailAllocationsFrom keeps failAt set for the
    // allocations that follow.
    if (!failFromThenOn) failAt = 0;
    throw std::bad_alloc();
  }
  // malloc may answer a request for 0 bytes with null, which would look like exhausted memory
  // here, so one byte is asked for instead.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// The pair of the operator new above: GCC cannot see that and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
// The sized form is replaced together with the plain one: whichever the compiler calls, the block
// goes back to free, as it came from malloc.
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

// Counts from this call on: 1 means the very next allocation outside a pause. 0 sets no failure
// but still restarts the count.
void FailAllocation(int n) {
  failAt = n;
  failFromThenOn = false;
  counted = 0;
}

void FailAllocationsFrom(int n) {
  // Must come first, because it clears failFromThenOn. With n at 0 both stay off, which ends a
  // lasting failure.
  FailAllocation(n);
  failFromThenOn = n != 0;
}

int CountedAllocations() { return counted; }

FakeWin32& Fake() { return state; }

// The guard, the descriptor text and the key handles live outside FakeWin32, so each needs its own
// reset. Key handles start again at 1 afterwards, so one kept from before would name a different
// key. Assigning in place keeps references from Fake() valid.
void ResetFake() {
  state = FakeWin32{};
  guardHeld = false;
  descriptorText.clear();
  handles.clear();
}

std::string RegistryPath(HKEY root, const std::string& path) {
  const std::string base = RootName(root);
  const std::string rest = Trimmed(path);
  // With a handle opened on HKLM\Software, the path "App\" gives HKLM\Software\App. An empty path
  // names the key itself, without a backslash added.
  return rest.empty() ? base : base + "\\" + rest;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD /*reserved*/, LPSTR /*keyClass*/, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES /*security*/, PHKEY result, LPDWORD /*disposition*/) {
  PauseAllocationFailures pause;
  if (Missing(subKey, "RegCreateKeyExA", "key path") || Missing(result, "RegCreateKeyExA", "place for the key")) {
    return ERROR_INVALID_PARAMETER;
  }
  state.registryCalls.push_back("RegCreateKeyExA " + RootName(key) + " " + subKey + " " + std::to_string(access) + " " +
                                std::to_string(options));
  // Refused if even one wanted right is not granted: asking for 3 where 1 is granted leaves 2
  // over. The call is recorded before this, so refused attempts show as well.
  if ((access & ~state.grantedAccess) != 0) return ERROR_ACCESS_DENIED;
  const std::string path = RegistryPath(key, subKey);
  // Must stand before the next line, which creates the key: after it the count would be 1 and no
  // key would be noted as volatile. A key that already exists keeps the kind it had.
  if (state.keys.count(path) == 0 && (options & kVolatileOption) != 0) state.volatileKeys.insert(path);
  // Naming the key is enough to create it empty; the values of an existing key are left as they
  // are.
  state.keys[path];
  *result = NewHandle(path);
  return ERROR_SUCCESS;
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM access, PHKEY result) {
  PauseAllocationFailures pause;
  if (Missing(result, "RegOpenKeyExA", "place for the key")) return ERROR_INVALID_PARAMETER;
  // A null path opens the key itself, as an empty one does.
  if (subKey == nullptr) subKey = "";
  state.registryCalls.push_back("RegOpenKeyExA " + RootName(key) + " " + subKey + " " + std::to_string(access));
  if ((access & ~state.grantedAccess) != 0) return ERROR_ACCESS_DENIED;
  const std::string path = RegistryPath(key, subKey);
  // The two roots can be opened even when the test has stored nothing under them; any other key
  // must be in the model.
  if (state.keys.count(path) == 0 && path != "HKLM" && path != "HKCU") return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(path);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data, LPDWORD size) {
  PauseAllocationFailures pause;
  // The program reads a value's type and size with every query.
  if (Missing(valueName, "RegQueryValueExA", "value name") || Missing(type, "RegQueryValueExA", "place for the type") ||
      Missing(size, "RegQueryValueExA", "place for the size")) {
    return ERROR_INVALID_PARAMETER;
  }
  // The last word tells the two steps of a query apart: "size" for a call without a buffer, "data"
  // for one with it.
  state.registryCalls.push_back(std::string("RegQueryValueExA ") + valueName + (data ? " data" : " size"));
  const auto opened = state.keys.find(RootName(key));
  if (opened == state.keys.end()) return ERROR_FILE_NOT_FOUND;
  const auto found = opened->second.find(valueName);
  if (found == opened->second.end()) return ERROR_FILE_NOT_FOUND;
  // The failures a test asks for come after the lookups, so a value that does not exist still
  // answers ERROR_FILE_NOT_FOUND. Each flag hits one step: the size query, or the one that fetches
  // the data.
  if (data == nullptr && state.failSizeQuery) return ERROR_ACCESS_DENIED;
  if (data != nullptr && state.failSecondQuery) return ERROR_MORE_DATA;
  *type = found->second.type;
  const auto stored = static_cast<DWORD>(found->second.data.size());
  if (data != nullptr) {
    // The size comes in as the room in the buffer and goes out as the stored length. With room for
    // 4 bytes and 6 stored, nothing is copied.
    if (*size < stored) return ERROR_MORE_DATA;
    std::memcpy(data, found->second.data.data(), stored);
  }
  *size = stored;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY /*key*/) {
  PauseAllocationFailures pause;
  state.registryCalls.push_back("RegCloseKey");
  // Only counts, without looking at the handle. An open that failed never reached NewHandle, so it
  // needs no close for the count to return to 0.
  --state.openHandles;
  return ERROR_SUCCESS;
}

namespace {

// The value under [section] key= in a modelled file, as the profile lookup
// reads one: names without regard to case, blanks around them dropped.
std::string ModelledProfileValue(const std::string& bytes, const char* section, const char* key,
                                 const char* defaultText) {
  auto trim = [](std::string text) {
    // Lines are split at the line feed alone, so the carriage return before it counts as a blank
    // and is dropped here.
    const auto first = text.find_first_not_of(" \t\r");
    const auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  };
  auto same = [](const std::string& a, const char* b) {
    // Equal lengths are settled first, so the loop never reads past the end of either text.
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
        return false;
      }
    }
    return true;
  };
  bool inSection = false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    // The last line may lack its line break. It then ends with the bytes, and start moves past
    // them, which ends the loop.
    if (end == std::string::npos) end = bytes.size();
    const std::string line = trim(bytes.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line.front() == '[') {
      // "[App]" has 5 characters, so 3 are taken from the second one on: "App". A lone "[" fails
      // the test for "]" first, before its length less 2 could wrap round. A header that does not
      // match, or is not closed, ends the section before it.
      inSection = line.back() == ']' && same(trim(line.substr(1, line.size() - 2)), section);
    } else if (inSection) {
      const auto equals = line.find('=');
      // Split at the first equals sign, so "key=a=b" gives "a=b". The first match wins, and a key
      // with nothing after the sign gives an empty text, not the default.
      if (equals != std::string::npos && same(trim(line.substr(0, equals)), key)) return trim(line.substr(equals + 1));
    }
  }
  return defaultText;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
  PauseAllocationFailures pause;
  if (Missing(section, "GetPrivateProfileStringA", "section") || Missing(key, "GetPrivateProfileStringA", "key") ||
      Missing(defaultText, "GetPrivateProfileStringA", "default") ||
      Missing(buffer, "GetPrivateProfileStringA", "buffer") || Missing(fileName, "GetPrivateProfileStringA", "file")) {
    return 0;
  }
  // Refused here because size - 1 further down is unsigned and would wrap round to a huge room.
  if (size == 0) {
    ReportBadArgument("GetPrivateProfileStringA was given a buffer of no characters");
    return 0;
  }
  state.profileCalls.push_back(std::string(section) + " " + key + " [" + (defaultText ? defaultText : "(null)") + "] " +
                               std::to_string(size) + " " + fileName);
  // An entry in profiles answers for its file whatever section and key are asked for. A modelled
  // file of the same name takes precedence over it.
  auto found = state.profiles.find(fileName);
  std::string value = found == state.profiles.end() ? std::string(defaultText) : found->second;
  if (state.modelFiles && state.files.count(fileName) != 0)
    value = ModelledProfileValue(state.files[fileName].bytes, section, key, defaultText);
  // Keeps one place for the NUL: "abcdef" in a buffer of 4 becomes "abc", and 3 is returned.
  if (value.size() > size - 1) value.resize(size - 1);
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return static_cast<DWORD>(value.size());
}

namespace {

// Sets the error that GetLastError gives back. The result is 0, so calls that return a DWORD
// length use it too. Success never clears the error, so it says something only right after a
// failure.
BOOL Fail(DWORD error) {
  state.lastError = error;
  return FALSE;
}

// The error a call named in failing is to fail with, or 0.
DWORD InjectedFailure(const char* call) {
  // The entry is not used up: the call keeps failing until the test takes its name out.
  auto found = state.failing.find(call);
  return found == state.failing.end() ? 0 : found->second;
}

// Points into the model itself, so writing through it changes the file, and erasing that path
// leaves the pointer dangling.
FakeFile* FileAt(const std::string& path) {
  auto found = state.files.find(path);
  return found == state.files.end() ? nullptr : &found->second;
}

// Either mark on an existing target stops CopyFileA, even when overwriting is allowed.
const DWORD kRefusedMarks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

bool InAFolderGone(const std::string& path) {
  // Only the folder directly above counts: for C:\d\a.ini it is C:\d that is looked up.
  const std::size_t slash = path.rfind('\\');
  return slash != std::string::npos && state.foldersGone.count(path.substr(0, slash)) != 0;
}

bool IsFolder(const FakeFile* file) { return file != nullptr && (file->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// Records a call on the file system; true once the run is killed, when the
// call must fail and change nothing.
bool RecordFileCall(const std::string& call) {
  state.fileCalls.push_back(call);
  return state.killed;
}

// After each change to the modelled files: the kill, when this is the change
// the test stops at.
void Changed(const std::string& change) {
  state.changeLog.push_back(change);
  // The change has already been made when this runs, so the list holds what was really altered
  // outside the guard.
  if (!guardHeld) state.changedWithoutGuard.push_back(change);
  // The log's length is the number of this change: with 3, the third change stands and the run
  // stops there. 0 never matches, since the log has at least one entry here.
  if (static_cast<int>(state.changeLog.size()) == state.stopAfterChanges) {
    // Set before the throw, so that cleanup code run while the exception travels cannot change the
    // modelled files any more.
    state.killed = true;
    throw RunKilled{};
  }
}

}  // namespace

BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL failIfExists) {
  PauseAllocationFailures pause;
  if (Missing(existing, "CopyFileA", "source") || Missing(target, "CopyFileA", "target")) return FALSE;
  const std::string call = std::string("CopyFileA ") + existing + " " + target + " " + std::to_string(failIfExists);
  if (RecordFileCall(call)) return Fail(ERROR_ACCESS_DENIED);
  // Without modelled files the call just succeeds, and a failure set for it is not looked at.
  if (!state.modelFiles) return TRUE;
  const FakeFile* source = FileAt(existing);
  if (source == nullptr && InAFolderGone(existing)) return Fail(ERROR_PATH_NOT_FOUND);
  if (source == nullptr || IsFolder(source))
    return Fail(source == nullptr ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
  const FakeFile* old = FileAt(target);
  if (IsFolder(old)) return Fail(ERROR_ACCESS_DENIED);
  if (old != nullptr && (failIfExists || (old->attributes & kRefusedMarks) != 0)) {
    return Fail(failIfExists ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
  }
  const FakeFile copy = *source;
  if (const DWORD error = InjectedFailure("CopyFileA")) {
    // A failing copy leaves a partial target: of 10 bytes the first 5, with normal marks. It does
    // not go through Changed, so it is neither logged nor counted towards the stop.
    state.files[target] = {copy.bytes.substr(0, copy.bytes.size() / 2), FILE_ATTRIBUTE_NORMAL};
    return Fail(error);
  }
  // The marks go along with the bytes, so a copy of a read-only file is read-only too and cannot
  // be copied over afterwards.
  state.files[target] = copy;
  Changed(call);
  return TRUE;
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  PauseAllocationFailures pause;
  if (Missing(path, "SetFileAttributesA", "path")) return FALSE;
  const std::string call = std::string("SetFileAttributesA ") + path + " " + std::to_string(attributes);
  if (RecordFileCall(call)) return Fail(ERROR_ACCESS_DENIED);
  if (!state.modelFiles) return TRUE;
  FakeFile* file = FileAt(path);
  if (file == nullptr) return Fail(ERROR_FILE_NOT_FOUND);
  // A folder keeps its folder mark, which then stands for no other mark.
  file->attributes = (file->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                         ? (attributes & ~DWORD{FILE_ATTRIBUTE_NORMAL}) | FILE_ATTRIBUTE_DIRECTORY
                         : attributes;
  Changed(call);
  return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
  PauseAllocationFailures pause;
  if (Missing(path, "DeleteFileA", "path")) return FALSE;
  const std::string call = std::string("DeleteFileA ") + path;
  if (RecordFileCall(call)) return Fail(ERROR_ACCESS_DENIED);
  if (!state.modelFiles) return TRUE;
  const FakeFile* file = FileAt(path);
  if (file == nullptr) return Fail(ERROR_FILE_NOT_FOUND);
  // A hidden file can be deleted, a read-only one only after SetFileAttributesA has taken the mark
  // off.
  if ((file->attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) return Fail(ERROR_ACCESS_DENIED);
  state.files.erase(path);
  Changed(call);
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path) {
  PauseAllocationFailures pause;
  if (Missing(path, "GetFileAttributesA", "path")) return INVALID_FILE_ATTRIBUTES;
  // Recorded directly and not through RecordFileCall: looking changes nothing, so it still gives
  // an answer after the kill.
  state.fileCalls.push_back(std::string("GetFileAttributesA ") + path);
  const FakeFile* file = FileAt(path);
  if (file == nullptr) {
    state.lastError = ERROR_FILE_NOT_FOUND;
    return INVALID_FILE_ATTRIBUTES;
  }
  return file->attributes;
}

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE templateFile) {
  PauseAllocationFailures pause;
  if (Missing(path, "CreateFileA", "path")) return INVALID_HANDLE_VALUE;
  state.fileCalls.push_back(std::string("CreateFileA ") + path + " " + Hex(access) + " " + std::to_string(share) + " " +
                            (security ? "security" : "NULL") + " " + std::to_string(disposition) + " " + Hex(flags) +
                            " " + (templateFile ? "template" : "NULL"));
  // The kill comes before any failure the test has set.
  const DWORD error = state.killed ? ERROR_ACCESS_DENIED : InjectedFailure("CreateFileA");
  if (error != 0) {
    Fail(error);
    return INVALID_HANDLE_VALUE;
  }
  if (state.modelFiles && disposition == OPEN_EXISTING && FileAt(path) == nullptr) {
    Fail(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Each handle given out adds one and CloseHandle takes one off, so a count above 0 at the end
  // shows a handle left open.
  ++state.openObjects;
  return kFileHandle;
}

BOOL FlushFileBuffers(HANDLE file) {
  PauseAllocationFailures pause;
  state.fileCalls.push_back("FlushFileBuffers " + std::to_string(reinterpret_cast<uintptr_t>(file)));
  if (const DWORD error = InjectedFailure("FlushFileBuffers")) return Fail(error);
  return TRUE;
}

BOOL ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, LPVOID exclude, LPVOID reserved) {
  PauseAllocationFailures pause;
  if (Missing(replaced, "ReplaceFileA", "replaced file") || Missing(replacement, "ReplaceFileA", "replacement file")) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const std::string call = std::string("ReplaceFileA ") + replaced + " " + replacement + " " + OrNull(backup) + " " +
                           std::to_string(flags) + " " + (exclude ? "exclude" : "NULL") + " " +
                           (reserved ? "reserved" : "NULL");
  if (RecordFileCall(call)) return Fail(ERROR_ACCESS_DENIED);
  if (!state.modelFiles) return TRUE;
  FakeFile* old = FileAt(replaced);
  FakeFile* incoming = FileAt(replacement);
  if (old == nullptr || incoming == nullptr) return Fail(ERROR_FILE_NOT_FOUND);
  if ((old->attributes & FILE_ATTRIBUTE_READONLY) != 0) return Fail(ERROR_ACCESS_DENIED);
  if (IsFolder(incoming) || (backup != nullptr && IsFolder(FileAt(backup)))) return Fail(ERROR_ACCESS_DENIED);
  const DWORD error = InjectedFailure("ReplaceFileA");
  // The replacement takes on the replaced file's marks before anything moves.
  if (error == 0 || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) incoming->attributes = old->attributes;
  // The old file leaves its place and the replacement stays under its own name. Without a backup
  // name, C:\a.ini ends up as C:\a.ini.~tmp.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
    // The old file is left under the backup name, else under one of the
    // system's choosing.
    state.files[backup != nullptr ? std::string(backup) : std::string(replaced) + ".~tmp"] = *old;
    state.files.erase(replaced);
  }
  // With a backup name both files stay where they were; without one the replaced file is gone.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT && backup == nullptr) state.files.erase(replaced);
  // Must return before the next line: the branches above may have erased the entry that old points
  // to.
  if (error != 0) return Fail(error);
  // Copied out because the erasures below end the entries that old and incoming point to.
  const FakeFile replacedFile = *old;
  const FakeFile replacementFile = *incoming;
  // Two renames: a kill between them leaves the old file under the backup
  // name and nothing in its place.
  if (backup != nullptr) {
    state.files[backup] = replacedFile;
    state.files.erase(replaced);
    Changed(call + " (old to backup)");
  }
  state.files[replaced] = replacementFile;
  state.files.erase(replacement);
  // With a backup the call makes two changes, without one a single change, which matters when
  // choosing stopAfterChanges.
  Changed(call + (backup != nullptr ? " (new into place)" : ""));
  return TRUE;
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags) {
  PauseAllocationFailures pause;
  if (Missing(existing, "MoveFileExA", "source") || Missing(target, "MoveFileExA", "target")) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const std::string call = std::string("MoveFileExA ") + existing + " " + target + " " + Hex(flags);
  if (RecordFileCall(call)) return Fail(ERROR_ACCESS_DENIED);
  // Looked at before modelFiles, so unlike in CopyFileA the failure also works in tests that model
  // no files.
  if (const DWORD error = InjectedFailure("MoveFileExA")) return Fail(error);
  if (!state.modelFiles) return TRUE;
  if (FileAt(existing) == nullptr) return Fail(ERROR_FILE_NOT_FOUND);
  if (FileAt(target) != nullptr && (flags & MOVEFILE_REPLACE_EXISTING) == 0) return Fail(ERROR_ALREADY_EXISTS);
  // Bytes and marks move together and count as one change, so a stop never finds the file under
  // both names or neither.
  state.files[target] = state.files[existing];
  state.files.erase(existing);
  Changed(call);
  return TRUE;
}

DWORD GetLastError() { return state.lastError; }

// Windows' English texts, with the line break they end with; none for a code
// the table lacks, as for a code the system has no text for.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     void* arguments) {
  PauseAllocationFailures pause;
  if (flags != (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS) || source != nullptr || languageId != 0 ||
      arguments != nullptr || Missing(buffer, "FormatMessageA", "buffer")) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  static const std::map<DWORD, std::string> kTexts = {
      {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
      {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
      {ERROR_ACCESS_DENIED, "Access is denied."},
      {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
      {ERROR_DISK_FULL, "There is not enough space on the disk."},
      {ERROR_FILE_READ_ONLY, "The specified file is read only."},
  };
  const auto text = kTexts.find(messageId);
  if (text == kTexts.end()) return Fail(317);  // ERROR_MR_MID_NOT_FOUND
  const std::string line = text->second + "\r\n";
  // The NUL needs room too: "Access is denied." with its line break is 19 characters, so a buffer
  // of 20 is the smallest that will do, and 19 is returned.
  if (line.size() + 1 > size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::copy(line.begin(), line.end(), buffer);
  buffer[line.size()] = '\0';
  return static_cast<DWORD>(line.size());
}

BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags, LPVOID environment,
                    LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation) {
  PauseAllocationFailures pause;
  // Windows needs a command line when no program is named, and both records.
  if ((application == nullptr && Missing(commandLine, "CreateProcessA", "command line")) ||
      Missing(startupInfo, "CreateProcessA", "start-up record") ||
      Missing(processInformation, "CreateProcessA", "process record")) {
    return FALSE;
  }
  // A null working directory is Windows' "the caller's own": recorded as NULL
  // for the tests to see.
  state.fileCalls.push_back(std::string("CreateProcessA ") + (application ? application : "(null)") + " " +
                            OrNull(commandLine) + " " + std::to_string(processAttributes != nullptr) +
                            std::to_string(threadAttributes != nullptr) + std::to_string(inheritHandles) + " " +
                            std::to_string(flags) + " " + std::to_string(environment != nullptr) + " " +
                            OrNull(currentDirectory));
  // Kept before the buffer may be overwritten below, so the test sees the line as it was passed.
  state.startedCommandLine = OrNull(commandLine);
  state.startedDirectory = OrNull(currentDirectory);
  state.startedWith = *startupInfo;
  // Read before the handles are filled in, so it tells whether the caller passed a cleared record.
  state.processRecordZeroOnEntry = processInformation->hProcess == nullptr && processInformation->hThread == nullptr &&
                                   processInformation->dwProcessId == 0 && processInformation->dwThreadId == 0;
  // Shows up a caller that reads its command line again after the call. An empty line is left
  // alone, because its only character is the NUL.
  if (state.overwriteCommandLine && commandLine != nullptr && commandLine[0] != '\0') commandLine[0] = '#';
  // Comes after the records and the overwriting, so a failed start leaves those traces too, but
  // fills in no handles and logs no start.
  if (state.startFails) return Fail(ERROR_FILE_NOT_FOUND);
  processInformation->hProcess = kProcessHandle;
  processInformation->hThread = kThreadHandle;
  // The process and the thread handle must each be closed.
  state.openObjects += 2;
  state.eventLog.emplace_back("tool started");
  return TRUE;
}

BOOL ConvertStringSecurityDescriptorToSecurityDescriptorA(LPCSTR text, DWORD revision, PSECURITY_DESCRIPTOR* descriptor,
                                                          PULONG) {
  PauseAllocationFailures pause;
  if (Missing(text, "ConvertStringSecurityDescriptorToSecurityDescriptorA", "descriptor text") ||
      Missing(descriptor, "ConvertStringSecurityDescriptorToSecurityDescriptorA", "place for the descriptor")) {
    return FALSE;
  }
  if (revision != SDDL_REVISION_1) return Fail(ERROR_INVALID_PARAMETER);
  if (state.descriptorFails) return Fail(kNotEnoughMemory);
  // Kept so that CreateMutexExA can tell which text the descriptor it is handed was made from.
  descriptorText = text;
  ++state.openObjects;
  *descriptor = kDescriptor;
  return TRUE;
}

HLOCAL LocalFree(HLOCAL memory) {
  PauseAllocationFailures pause;
  if (memory == kDescriptor) --state.openObjects;
  // Once the descriptor is freed its text is gone: a guard created after that is recorded with an
  // empty descriptor.
  descriptorText.clear();
  return nullptr;
}

HANDLE CreateMutexExA(LPSECURITY_ATTRIBUTES attributes, LPCSTR name, DWORD flags, DWORD access) {
  PauseAllocationFailures pause;
  state.guardName = OrNull(name);
  state.guardDescriptor =
      attributes != nullptr && attributes->lpSecurityDescriptor == kDescriptor ? descriptorText : std::string();
  state.guardAccess = access;
  // Flags would ask for the guard already owned, which a run never does.
  if (flags != 0 || state.guardRefused) {
    // Without a handle nothing is added to openObjects, so the caller has nothing to close.
    Fail(state.guardRefused ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ++state.openObjects;
  return kGuardHandle;
}

BOOL ReleaseMutex(HANDLE mutex) {
  PauseAllocationFailures pause;
  // Windows refuses to release a mutex the thread does not own.
  if (mutex != kGuardHandle || !guardHeld) return Fail(kNotOwner);
  guardHeld = false;
  state.eventLog.emplace_back("guard let go");
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  PauseAllocationFailures pause;
  if (handle == kGuardHandle) {
    state.guardLimit = milliseconds;
    // An abandoned mutex is also owned by the thread that waited for it. Any other answer, such as
    // a timeout, leaves the guard not held, and file changes made then are listed.
    guardHeld = state.guardWait == WAIT_OBJECT_0 || state.guardWait == WAIT_ABANDONED;
    if (guardHeld) state.eventLog.emplace_back("guard taken");
    return state.guardWait;
  }
  state.fileCalls.push_back("WaitForSingleObject " + std::to_string(reinterpret_cast<uintptr_t>(handle)) + " " +
                            std::to_string(milliseconds));
  if (handle == kProcessHandle) {
    // Nothing really waits. An endless wait is logged as the tool's end, a limited one with its
    // time, so the event log shows where the box and the guard fall between them.
    state.eventLog.push_back(milliseconds == INFINITE ? std::string("tool ended")
                                                      : "tool waited for " + std::to_string(milliseconds) + " ms");
  }
  return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE handle) {
  PauseAllocationFailures pause;
  // Counted before the guard is told apart, so the guard's handle must be closed as well, though
  // its closing is not among the file calls.
  --state.openObjects;
  // Closing a held mutex does not release it: it stays owned until the
  // thread ends, and is then abandoned.
  if (handle == kGuardHandle) return TRUE;
  state.fileCalls.push_back("CloseHandle " + std::to_string(reinterpret_cast<uintptr_t>(handle)));
  return TRUE;
}

// Points into the state's own text, so it holds only until the test changes that text or calls
// ResetFake.
LPSTR GetCommandLineA() { return state.commandLine.data(); }

void GetStartupInfoA(LPSTARTUPINFOA info) {
  if (Missing(info, "GetStartupInfoA", "start-up record")) return;
  // Saved because clearing the record also clears the size the caller put there.
  const DWORD size = info->cb;
  *info = STARTUPINFOA{};
  info->cb = size;
}

// Any value but null will do: GetProcAddress reports a null module as a bad argument.
HMODULE GetModuleHandleA(LPCSTR) { return reinterpret_cast<HMODULE>(0x400000); }

DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
  // A path that does not fit is cut to leave room for the NUL, and the length returned is that of
  // the cut path.
  const std::string path = state.modulePath.substr(0, size - 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  PauseAllocationFailures pause;
  // Windows shows no text for a null one and "Error" as the caption: the
  // program always names both.
  if (Missing(text, "MessageBoxA", "text") || Missing(caption, "MessageBoxA", "caption")) return 0;
  // The names of the files present at this moment, so a test can tell what was already in place
  // when the user saw the message.
  std::vector<std::string> filesThen;
  for (const auto& file : state.files) filesThen.push_back(file.first);
  state.boxes.push_back({owner, text, caption, type, filesThen});
  state.eventLog.emplace_back("box shown");
  if (state.boxesToStandardError)
    std::fprintf(stderr, "box \"%s\" type 0x%X %s: %s\n", caption, type, owner == nullptr ? "no owner" : "owned", text);
  return 1;
}

DWORD CharUpperBuffA(LPSTR text, DWORD length) {
  // Goes by length and not by a NUL, so it can change part of a text.
  std::transform(text, text + length, text, Upper);
  return length;
}

LPSTR CharLowerA(LPSTR text) {
  for (char* p = text; *p != '\0'; ++p) *p = Lower(*p);
  return text;
}

BOOL OemToCharA(LPCSTR source, LPSTR target) {
  // The characters are passed on unconverted. Converting in place needs no copy, and strcpy must
  // not be given overlapping texts.
  if (source != target) std::strcpy(target, source);
  return TRUE;
}

ATOM RegisterClassA(const WNDCLASSA*) { return 1; }

HWND CreateWindowExA(DWORD, LPCSTR, LPCSTR windowName, DWORD, int, int, int, int, HWND, void*, HINSTANCE, LPVOID) {
  // The first window gets 0x1000, so a handle is never null. An entry in windows also marks the
  // loader calls made from then on.
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000 + state.windows.size()));
  state.windows[window] = windowName;
  return window;
}

// A window can be destroyed once; a second try erases nothing and gives FALSE.
BOOL DestroyWindow(HWND window) { return state.windows.erase(window) == 1; }

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
  auto found = state.windows.find(window);
  std::string title = found == state.windows.end() ? std::string() : found->second;
  // Room is kept for the NUL: the title "abcdef" in a buffer of 4 becomes "abc". A window that is
  // not known has an empty title.
  if (static_cast<int>(title.size()) > size - 1) title.resize(static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, title.c_str(), title.size() + 1);
  return static_cast<int>(title.size());
}

void RecordLoaderCall(const std::string& call) {
  PauseAllocationFailures pause;
  // The added words let a test see that a loader call came too late, while a window already
  // existed.
  state.loaderCalls.push_back(state.windows.empty() ? call : call + " after the application window was made");
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (Missing(module, "GetProcAddress", "module") || Missing(name, "GetProcAddress", "name")) return nullptr;
  RecordLoaderCall("GetProcAddress(" + Quoted(name) + ")");
  // Just this one function can be found, and only if the test supplies it; otherwise the answer is
  // null, as on a system that lacks it.
  if (std::strcmp(name, "SetDefaultDllDirectories") != 0 || state.setDefaultDllDirectories == nullptr) return nullptr;
  // Through void(*)(), as GetProcAddress's callers cast back.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(state.setDefaultDllDirectories));
}

BOOL SetDllDirectoryA(LPCSTR path) {
  // Null and "" are recorded differently because they differ for Windows: null restores the
  // default search order, while an empty path takes the current directory out of it.
  RecordLoaderCall("SetDllDirectoryA(" + Quoted(path) + ")");
  return TRUE;
}
