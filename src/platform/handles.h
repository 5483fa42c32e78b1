// Move-only owners for the Win32 handles the program opens, so that every
// way out of an operation, an exception included, releases them.
#pragma once

#include <utility>

#include "platform/win32.h"

class unique_hkey {
 public:
  unique_hkey() = default;
  explicit unique_hkey(HKEY key) : key_(key) {}
  unique_hkey(unique_hkey&& other) noexcept : key_(other.release()) {}
  unique_hkey& operator=(unique_hkey&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~unique_hkey() { reset(); }
  HKEY get() const { return key_; }
  // For the out-parameter of RegCreateKeyExA/RegOpenKeyExA: releases what is held first.
  HKEY* put() {
    reset();
    return &key_;
  }
  HKEY release() { return std::exchange(key_, nullptr); }
  void reset(HKEY key = nullptr) {
    if (key_ != nullptr) RegCloseKey(key_);
    key_ = key;
  }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

// A file handle from CreateFileA, whose failure value is INVALID_HANDLE_VALUE,
// not null.
class unique_handle {
 public:
  unique_handle() = default;
  explicit unique_handle(HANDLE handle) : handle_(handle) {}
  unique_handle(unique_handle&& other) noexcept : handle_(other.release()) {}
  unique_handle& operator=(unique_handle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~unique_handle() { reset(); }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = handle;
  }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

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
    if (info_.hProcess != nullptr) CloseHandle(info_.hProcess);
    if (info_.hThread != nullptr) CloseHandle(info_.hThread);
    info_ = PROCESS_INFORMATION{};
  }

 private:
  PROCESS_INFORMATION info_{};
};
