/*
 * Opens and replaces files named by Windows paths. The narrow versions widen the path and hand
 * over to the UTF-16 ones, which refuse null paths, empty paths and folders before touching the
 * file. Failure shows as a null pointer or false.
 */
#include "utility/HostFile.h"

#include <filesystem>
#include <string>
#include <system_error>

#include <standin/path.h>
#include <standin/replacing_file.h>
#include <win/wstdio.h>

#include "utility/TString.h"

namespace devutil {

FilePtr OpenFile(const char16_t* windowsPath, const char* mode)
{
  if (windowsPath == nullptr || *windowsPath == 0)
    return nullptr;
  // A folder is no file, though the host's fopen would open it.
  std::error_code error;
  // The error_code form does not throw: a path that cannot be examined counts as no folder, and
  // the open itself then decides.
  if (std::filesystem::is_directory(win::ToHostPath(windowsPath), error))
    return nullptr;
  // Mode strings are plain ASCII, so widening them character by character is exact.
  const std::string narrowMode(mode);
  return FilePtr(_wfopen(windowsPath, std::u16string(narrowMode.begin(), narrowMode.end()).c_str()));
}

FilePtr OpenFile(const char* windowsPath, const char* mode)
{
  if (windowsPath == nullptr || *windowsPath == 0)
    return nullptr;
  return OpenFile(ToWideString(TString(windowsPath)).c_str(), mode);
}

bool WriteFileReplacing(const char16_t* windowsPath, const void* data, size_t size)
{
  if (windowsPath == nullptr || *windowsPath == 0)
    return false;
  const std::filesystem::path host = win::ToHostPath(windowsPath);
  std::error_code error;
  if (std::filesystem::is_directory(host, error))
    return false;
  return win::WriteFileReplacing(host.string(), data, size);
}

bool WriteFileReplacing(const char* windowsPath, const void* data, size_t size)
{
  if (windowsPath == nullptr || *windowsPath == 0)
    return false;
  return WriteFileReplacing(ToWideString(TString(windowsPath)).c_str(), data, size);
}

}  // namespace devutil
