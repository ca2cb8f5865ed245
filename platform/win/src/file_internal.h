// Pieces shared by the file, search, disk and C-stream families.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "standin/path.h"
#include "win/types.h"

namespace win::detail {

// Win32 error code of a host errno value.
DWORD ErrorFromErrno(int err);

// FILETIME (100 ns since 1601, UTC) of a host time and back.
FILETIME ToFileTime(const struct timespec& t);
struct timespec FromFileTime(const FILETIME& t);

// What GetFileAttributesExW reports of a host file.
struct HostFileInfo {
  DWORD attributes = 0;
  FILETIME creation{}, lastAccess{}, lastWrite{};
  uint64_t size = 0;
  dev_t device = 0;
  ino_t inode = 0;
};
// False with errno set when the file cannot be examined.
bool QueryHostFile(const std::filesystem::path& host, HostFileInfo& info);

// Reads a Windows path for a file call: false with the last error set
// (ERROR_INVALID_NAME, ERROR_PATH_NOT_FOUND also for an empty name,
// ERROR_INVALID_PARAMETER for a null one).
bool ResolveForCall(LPCWSTR name, ResolvedPath& out);
// Sets the last error for an errno of a call on `r`: a missing entry is
// ERROR_FILE_NOT_FOUND when its folder exists, else ERROR_PATH_NOT_FOUND.
void SetErrorFor(const ResolvedPath& r, int err);

// True when a file is open in this process without FILE_SHARE_DELETE.
bool IsOpenWithoutShareDelete(dev_t device, ino_t inode);

// Text of an ANSI-code-page argument.
std::u16string FromAnsi(LPCSTR text);
std::string ToAnsi(std::u16string_view text);
// Copies text and its NUL into a caller's buffer of `size` characters:
// the length without NUL, or the size needed with it when it does not fit.
template <class Char>
DWORD CopyOut(std::basic_string_view<Char> text, Char* buffer, DWORD size)
{
  if (!buffer || size <= text.size())
    return static_cast<DWORD>(text.size() + 1);
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

}  // namespace win::detail
