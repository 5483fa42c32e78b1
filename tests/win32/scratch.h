// A scratch folder of the test's own under Windows' temporary folder, made by
// the fixture and removed with everything in it afterwards.
#pragma once

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

// Construction and destruction both run Remove, so leftovers at the same path go before a test
// starts and its own files go after it. Copying is deleted because a copy's destructor would
// remove the folder under the original.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA's result ends in a backslash, so the name follows directly.
    path_ = std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId());
    Remove();
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~ScratchFolder() { Remove(); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder, with no trailing backslash.
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  void Remove() const {
    std::string pattern = path_ + "\\*";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string entry = path_ + "\\" + found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          // The search also lists "." and "..", which must be skipped.
          if (found.cFileName[0] != '.') RemoveDirectoryA(entry.c_str());
        } else {
          // DeleteFileA refuses a read-only file, and the staging tests leave some.
          SetFileAttributesA(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileA(entry.c_str());
        }
      } while (FindNextFileA(search, &found));
      // An open search handle can keep the folder from being removed.
      FindClose(search);
    }
    RemoveDirectoryA(path_.c_str());
  }

  std::string path_;
};

// The temporary stream closes within the statement, so the bytes can be read back at once.
inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as empty.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// True for a folder too.
inline bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
