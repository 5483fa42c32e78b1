// The fleet summary's Win32 half: the command's arguments, the folder listed
// and each file read with the wide calls, for names as Windows has them,
// changing nothing there; the summary written to the console or a file.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fleet/summary.h"
#include "platform/handles.h"
#include "platform/win32.h"

namespace {

// What ConvertSidToStringSidW allocates.
struct LocalText {
  using pointer = wchar_t*;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer text) { LocalFree(text); }
};
using unique_hlocal_text = unique_any<LocalText>;

std::wstring WideFrom(std::string_view text, UINT codePage) {
  const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Utf8From(std::wstring_view wide) {
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
  }
  return text;
}

}  // namespace

// A name's key as NTFS compares names: each character upper-cased as the
// invariant locale does it, which is what the file system's table holds, not
// A-Z only.
std::string FoldedName(std::string_view utf8) {
  const std::wstring wide = WideFrom(utf8, CP_UTF8);
  if (wide.empty()) return "";
  std::wstring upper(wide.size(), L'\0');
  const int length = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()),
                                  upper.data(), static_cast<int>(upper.size()));
  return Utf8From(length > 0 ? std::wstring_view(upper.data(), static_cast<std::size_t>(length)) : wide);
}

// The system's reason for an error, in words.
std::string SystemReasonUtf8(unsigned long error) {
  wchar_t text[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                static_cast<DWORD>(std::size(text)), nullptr);
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ' ||
                        text[length - 1] == L'.')) {
    --length;
  }
  if (length == 0) return "system error " + std::to_string(error);
  return Utf8From(std::wstring_view(text, length));
}

std::string Utf8FromAnsi(std::string_view ansi) { return Utf8From(WideFrom(ansi, CP_ACP)); }

namespace {

// DOMAIN\name of each owner met, by its SID: a fleet's files have few
// owners' accounts, and a lookup may ask a domain controller.
class OwnerNames {
 public:
  // The owner of an open file; empty when it cannot be read. One call with
  // room for any owner: a fleet's folder asks this of every file.
  std::string Of(HANDLE file) {
    alignas(SECURITY_DESCRIPTOR) unsigned char descriptor[512];
    DWORD needed = 0;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!GetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION, descriptor, sizeof descriptor, &needed) ||
        !GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || owner == nullptr || !IsValidSid(owner)) {
      return "";
    }
    std::string sid(static_cast<const char*>(owner), GetLengthSid(owner));
    const auto known = names_.find(sid);
    if (known != names_.end()) return known->second;
    return names_[sid] = Lookup(owner);
  }

 private:
  static std::string Lookup(PSID owner) {
    wchar_t name[256], domain[256];
    DWORD nameSize = static_cast<DWORD>(std::size(name)), domainSize = static_cast<DWORD>(std::size(domain));
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, owner, name, &nameSize, domain, &domainSize, &use)) {
      return domainSize > 0 ? Utf8From(domain) + "\\" + Utf8From(name) : Utf8From(name);
    }
    // An account that no longer exists, or a domain out of reach: its SID.
    unique_hlocal_text text;
    if (ConvertSidToStringSidW(owner, text.put())) return Utf8From(text.get());
    return "";
  }

  std::map<std::string, std::string> names_;
};

// Reads a file into buffer: at most one byte more than a line may hold,
// which tells a longer file from a line of the limit exactly. Opened to read
// and sharing reads only: a machine that is writing its line now makes the
// open fail, and the file counts as unread rather than as a line cut short.
void ReadLine(const std::wstring& path, std::string& buffer, FleetFile& file, std::string& owner, OwnerNames& owners) {
  const unique_hfile opened(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!opened) {
    file.unread = true;
    return;
  }
  owner = owners.Of(opened.get());
  file.owner = owner;
  std::size_t got = 0;
  // A share may hand over less than asked for: read until the limit or the end.
  while (got < buffer.size()) {
    DWORD read = 0;
    if (!ReadFile(opened.get(), &buffer[got], static_cast<DWORD>(buffer.size() - got), &read, nullptr)) {
      file.unread = true;
      return;
    }
    if (read == 0) break;
    got += read;
  }
  file.cut = got > kFleetLineLimit;
  file.bytes = std::string_view(buffer.data(), file.cut ? kFleetLineLimit : got);
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A held lock.
class HeldLock {
 public:
  explicit HeldLock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~HeldLock() { ReleaseSRWLockExclusive(&lock_); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  SRWLOCK& lock_;
};

struct Listed {
  std::wstring name;
  bool folder;
};

// The files of a listing, read by a few threads at once: on a share each
// open, read and query of the owner waits for the server, and a fleet's
// folder holds tens of thousands of files. Each thread has one read buffer
// and its own owners' names; the tally takes one file at a time, and keeps
// a small record of each.
class FolderReading {
 public:
  FolderReading(const std::wstring& prefix, const std::vector<Listed>& listed, FleetTally& tally)
      : prefix_(prefix), listed_(listed), tally_(tally) {}

  void Run() {
    constexpr int kThreads = 4;
    std::vector<unique_handle> threads;
    for (int i = 1; i < kThreads; ++i) {
      // A thread that cannot start leaves its share to the others.
      unique_handle thread(CreateThread(nullptr, 0, Work, this, 0, nullptr));
      if (thread) threads.push_back(std::move(thread));
    }
    Read();
    for (const unique_handle& thread : threads) WaitForSingleObject(thread.get(), INFINITE);
  }

 private:
  static DWORD WINAPI Work(void* reading) {
    static_cast<FolderReading*>(reading)->Read();
    return 0;
  }

  void Read() {
    std::string buffer(kFleetLineLimit + 1, '\0');
    std::string owner;
    OwnerNames owners;
    for (std::size_t i = next_++; i < listed_.size(); i = next_++) {
      const std::string name = Utf8From(listed_[i].name);
      FleetFile file;
      file.name = name;
      owner.clear();
      if (listed_[i].folder) {
        file.folder = true;
      } else {
        ReadLine(prefix_ + listed_[i].name, buffer, file, owner, owners);
      }
      const HeldLock held(lock_);
      tally_.Add(file);
    }
  }

  const std::wstring& prefix_;
  const std::vector<Listed>& listed_;
  FleetTally& tally_;
  std::atomic<std::size_t> next_{0};
  SRWLOCK lock_ = SRWLOCK_INIT;
};

// Lists folder\*.json and adds each file to the tally; the error that stopped
// the listing, or ERROR_SUCCESS.
DWORD ListFolder(const std::wstring& folder, FleetTally& tally) {
  const std::wstring prefix =
      folder.empty() || folder.back() == L'\\' || folder.back() == L'/' ? folder : folder + L"\\";
  WIN32_FIND_DATAW found;
  const unique_hfind search(FindFirstFileW((prefix + L"*.json").c_str(), &found));
  if (!search) {
    const DWORD error = GetLastError();
    // No file matched in a folder that is there: a fleet with no line yet.
    return error == ERROR_FILE_NOT_FOUND && IsFolder(folder) ? ERROR_SUCCESS : error;
  }
  std::vector<Listed> listed;
  do {
    listed.push_back({found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(search.get(), &found));
  const DWORD error = GetLastError();
  if (error != ERROR_NO_MORE_FILES) return error;
  FolderReading(prefix, listed, tally).Run();
  return ERROR_SUCCESS;
}

}  // namespace

bool ListFleetFolder(const std::string& folder, FleetTally& tally, std::string& notListed) {
  std::wstring path = WideFrom(folder, CP_UTF8);
  const DWORD error = ListFolder(path, tally);
  if (error == ERROR_SUCCESS) return true;
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  notListed = FleetFolderNotListed(Utf8From(path) + "*.json", SystemReasonUtf8(error));
  return false;
}

namespace {

// The whole of a file the admin names (the list of machines expected).
bool ReadWhole(const std::wstring& path, std::string& bytes, DWORD& error) {
  const unique_hfile opened(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!opened) {
    error = GetLastError();
    return false;
  }
  char chunk[64 * 1024];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(opened.get(), chunk, sizeof chunk, &read, nullptr)) {
      error = GetLastError();
      return false;
    }
    if (read == 0) return true;
    bytes.append(chunk, read);
  }
}

// Text for the admin: on a console through WriteConsoleW, so that every name
// shows as Windows has it whatever the console's code page; redirected, the
// UTF-8 bytes.
void Write(DWORD which, std::string_view text) {
  const HANDLE handle = GetStdHandle(which);
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = WideFrom(text, CP_UTF8);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

std::wstring FullPath(const std::string& ansi) {
  const std::wstring path = WideFrom(ansi, CP_ACP);
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  const DWORD used = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  full.resize(used < length ? used : 0);
  return full.empty() ? path : full;
}

}  // namespace

int64_t SecondsNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
  return static_cast<int64_t>((ticks - 116444736000000000ULL) / 10000000ULL);
}

namespace {

constexpr const char kUsage[] =
    "usage: UpdaterCheck.exe /summary FOLDER [/expected FILE] [/stale DAYS] [/csv FILE]\n"
    "  FOLDER          the folder of the machines' lines, NAME.json each\n"
    "  /expected FILE  the machines expected, one name a line: those with no line are named\n"
    "  /stale DAYS     a line older than DAYS days is to act on\n"
    "  /csv FILE       a row per machine, for a spreadsheet\n"
    "exit code: 0 nothing to act on, 1 the folder cannot be listed, 2 something to act on, 3 a usage error\n";

int Usage(const std::string& problem) {
  Write(STD_ERROR_HANDLE, "UpdaterCheck.exe /summary: " + problem + "\n" + kUsage);
  return 3;
}

bool IsSwitch(const std::string& argument, const char* name) { return lstrcmpiA(argument.c_str(), name) == 0; }

}  // namespace

int FleetSummaryCommand(const std::vector<std::string>& arguments) {
  std::string folder, expected, csv;
  std::optional<int> staleDays;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool takesValue =
        IsSwitch(argument, "/expected") || IsSwitch(argument, "/stale") || IsSwitch(argument, "/csv");
    if (takesValue && i + 1 >= arguments.size()) return Usage(argument + " needs a value");
    if (IsSwitch(argument, "/expected")) {
      expected = arguments[++i];
    } else if (IsSwitch(argument, "/csv")) {
      csv = arguments[++i];
    } else if (IsSwitch(argument, "/stale")) {
      const std::string& days = arguments[++i];
      if (days.empty() || days.size() > 5 || days.find_first_not_of("0123456789") != std::string::npos) {
        return Usage("/stale takes a whole number of days, not \"" + days + "\"");
      }
      staleDays = std::stoi(days);
    } else if (!argument.empty() && argument[0] == '/') {
      return Usage("unknown switch " + argument);
    } else if (!folder.empty()) {
      return Usage("one folder only");
    } else {
      folder = argument;
    }
  }
  if (folder.empty()) return Usage("no folder named");

  FleetTally tally(FoldedName, FleetOptions{staleDays, SecondsNow()});
  if (!expected.empty()) {
    std::string bytes, cause;
    DWORD error = ERROR_SUCCESS;
    if (!ReadWhole(FullPath(expected), bytes, error)) {
      Write(STD_ERROR_HANDLE,
            "UpdaterCheck.exe /summary: cannot read the list " + expected + ": " + SystemReasonUtf8(error) + "\n");
      return 1;
    }
    if (!tally.Expect(bytes, cause)) {
      Write(STD_ERROR_HANDLE, "UpdaterCheck.exe /summary: cannot read the list " + expected + ": " + cause + "\n");
      return 1;
    }
  }
  std::string notListed;
  if (!ListFleetFolder(Utf8From(FullPath(folder)), tally, notListed)) {
    Write(STD_OUTPUT_HANDLE, notListed);
    return 1;
  }
  tally.Finish();
  Write(STD_OUTPUT_HANDLE, FleetSummaryText(tally));
  if (!csv.empty()) {
    const unique_hfile file(
        CreateFileW(FullPath(csv).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD failed = file ? ERROR_SUCCESS : GetLastError();
    if (file) {
      FleetCsv(tally, [&](std::string_view rows) {
        DWORD written = 0;
        if (failed == ERROR_SUCCESS &&
            (!WriteFile(file.get(), rows.data(), static_cast<DWORD>(rows.size()), &written, nullptr) ||
             written != rows.size())) {
          failed = GetLastError();
        }
      });
    }
    if (failed != ERROR_SUCCESS) {
      Write(STD_ERROR_HANDLE,
            "UpdaterCheck.exe /summary: cannot write " + csv + ": " + SystemReasonUtf8(failed) + "\n");
      return 1;
    }
  }
  return tally.ActOn() ? 2 : 0;
}
