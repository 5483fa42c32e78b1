// Move-only owners for the Win32 handles the program opens, so that every
// way out of an operation, an exception included, releases them. One
// template; each kind of handle says only what its failure value is and how
// it is let go.
#pragma once

#include <utility>

#include "platform/win32.h"

template <class Traits>
class unique_any {
 public:
  using pointer = typename Traits::pointer;

  unique_any() = default;
  explicit unique_any(pointer value) : value_(value) {}
  unique_any(const unique_any&) = delete;
  unique_any& operator=(const unique_any&) = delete;
  unique_any(unique_any&& other) noexcept : value_(other.release()) {}
  unique_any& operator=(unique_any&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~unique_any() { reset(); }

  pointer get() const { return value_; }
  // For a call's out-parameter: lets go of what is held first.
  pointer* put() {
    reset();
    return &value_;
  }
  pointer release() { return std::exchange(value_, Traits::Invalid()); }
  void reset(pointer value = Traits::Invalid()) {
    if (value_ != Traits::Invalid()) Traits::Close(value_);
    value_ = value;
  }
  explicit operator bool() const { return value_ != Traits::Invalid(); }

 private:
  pointer value_ = Traits::Invalid();
};

namespace handle_traits {

// Kernel objects from the calls that fail with null: CreateMutexExA,
// the handles CreateProcessA hands back.
struct Kernel {
  using pointer = HANDLE;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer handle) { CloseHandle(handle); }
};

// CreateFileA fails with INVALID_HANDLE_VALUE, not null.
struct File {
  using pointer = HANDLE;
  static pointer Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(pointer handle) { CloseHandle(handle); }
};

struct RegistryKey {
  using pointer = HKEY;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer key) { RegCloseKey(key); }
};

// What ConvertStringSecurityDescriptorToSecurityDescriptorA allocates.
struct LocalSecurityDescriptor {
  using pointer = PSECURITY_DESCRIPTOR;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer descriptor) { LocalFree(descriptor); }
};

#ifdef _WIN32
// FindFirstFileA fails with INVALID_HANDLE_VALUE, and its handle is let go
// with FindClose, not CloseHandle. Only the Windows builds list folders: the
// native declarations have no find calls.
struct Find {
  using pointer = HANDLE;
  static pointer Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(pointer handle) { FindClose(handle); }
};

// A module that LoadLibraryExA loaded: a program image mapped as data to read
// its resources, or a system DLL for one call; let go with FreeLibrary.
struct Module {
  using pointer = HMODULE;
  static pointer Invalid() { return nullptr; }
  static void Close(pointer module) { FreeLibrary(module); }
};
#endif

}  // namespace handle_traits

using unique_handle = unique_any<handle_traits::Kernel>;
using unique_hfile = unique_any<handle_traits::File>;
using unique_hkey = unique_any<handle_traits::RegistryKey>;
using unique_hlocal_security_descriptor = unique_any<handle_traits::LocalSecurityDescriptor>;
#ifdef _WIN32
using unique_hfind = unique_any<handle_traits::Find>;
using unique_hmodule = unique_any<handle_traits::Module>;
#endif

// Owns the process and thread handles that a successful CreateProcessA places
// in the record; a failed start leaves the record zero and nothing to close.
class unique_process_information {
 public:
  unique_process_information() = default;
  unique_process_information(unique_process_information&& other) noexcept : info_(other.release()) {}
  unique_process_information& operator=(unique_process_information&& other) noexcept {
    if (this != &other) {
      reset();
      info_ = other.release();
    }
    return *this;
  }
  ~unique_process_information() { reset(); }
  const PROCESS_INFORMATION& get() const { return info_; }
  PROCESS_INFORMATION* put() {
    reset();
    return &info_;
  }
  PROCESS_INFORMATION release() { return std::exchange(info_, PROCESS_INFORMATION{}); }
  // Process handle first, then the thread handle.
  void reset() {
    unique_handle process(info_.hProcess);
    unique_handle thread(info_.hThread);
    info_ = PROCESS_INFORMATION{};
    process.reset();
  }

 private:
  PROCESS_INFORMATION info_{};
};
