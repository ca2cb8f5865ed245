// Standard-library file streams opened by the Windows names the programs use
// (narrow names are code page 1251), through the machine's path mapping.
#pragma once

#include <cstdio>
#include <memory>

namespace devutil {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Null when the name is empty, names a folder, or fopen fails.
FilePtr OpenFile(const char16_t* windowsPath, const char* mode);
FilePtr OpenFile(const char* windowsPath, const char* mode);

// The whole file at once, through a temporary file renamed over the old one
// when it is whole; false (the old file kept) when the name is empty, names a
// folder, or any write, sync, close or rename fails.
bool WriteFileReplacing(const char16_t* windowsPath, const void* data, size_t size);
bool WriteFileReplacing(const char* windowsPath, const void* data, size_t size);

}  // namespace devutil
