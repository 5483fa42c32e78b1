// The fleet summary's Win32 half: lists the folder's lines and reads each,
// changing nothing there.
#include <string>
#include <vector>

#include "check/fleet.h"
#include "platform/handles.h"
#include "platform/win32.h"

namespace {

// The name as the lines write a computer's name, in UTF-8: the listing gives
// it in this machine's ANSI code page.
std::string Utf8FromAnsi(const std::string& ansi) {
  const int wideLength = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (wideLength <= 0) return ansi;
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), wideLength);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return ansi;
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

// At most one byte more than a line may hold, which tells a longer file from
// a line of the limit exactly. Opened to read and sharing reads only: a
// machine that is writing its line now makes the open fail, and the file
// counts as unread rather than as a line cut short.
FleetFile ReadLine(const std::string& path, const std::string& name) {
  FleetFile file;
  file.name = Utf8FromAnsi(name);
  const unique_hfile opened(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!opened) {
    file.unread = true;
    return file;
  }
  std::string bytes(kFleetLineLimit + 1, '\0');
  std::size_t got = 0;
  // A share may hand over less than asked for: read until the limit or the end.
  while (got < bytes.size()) {
    DWORD read = 0;
    if (!ReadFile(opened.get(), &bytes[got], static_cast<DWORD>(bytes.size() - got), &read, nullptr)) {
      file.unread = true;
      return file;
    }
    if (read == 0) break;
    got += read;
  }
  file.cut = got > kFleetLineLimit;
  bytes.resize(file.cut ? kFleetLineLimit : got);
  file.bytes = std::move(bytes);
  return file;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::string SummarizeFolder(const std::string& folder, bool* listed) {
  const std::string prefix = folder.empty() || folder.back() == '\\' || folder.back() == '/' ? folder : folder + "\\";
  std::vector<FleetFile> files;
  WIN32_FIND_DATAA found;
  const unique_hfind search(FindFirstFileA((prefix + "*.json").c_str(), &found));
  DWORD error = search ? ERROR_SUCCESS : GetLastError();
  if (search) {
    do {
      // A folder of a line's name is read as a file would be: it cannot be
      // opened, and is named as unread.
      files.push_back(ReadLine(prefix + found.cFileName, found.cFileName));
    } while (FindNextFileA(search.get(), &found));
    error = GetLastError();
    if (error == ERROR_NO_MORE_FILES) error = ERROR_SUCCESS;
  } else if (error == ERROR_FILE_NOT_FOUND && IsFolder(folder)) {
    // No file matched in a folder that is there: a fleet with no line yet.
    error = ERROR_SUCCESS;
  }
  if (listed != nullptr) *listed = error == ERROR_SUCCESS;
  if (error != ERROR_SUCCESS) return FleetFolderNotListed(prefix + "*.json", error);
  return FleetSummary(files);
}
