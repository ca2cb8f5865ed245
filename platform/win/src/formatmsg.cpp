// The system's message texts, for the codes the programs meet.
#include "win/formatmsg.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "win/error.h"
#include "win/heap.h"

namespace {

struct SystemText {
  DWORD code;
  const char* text;
};

const SystemText kTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
};

const char* Lookup(DWORD code)
{
  for (const SystemText& t : kTexts)
    if (t.code == code)
      return t.text;
  return nullptr;
}

}  // namespace

extern "C" DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPSTR lpBuffer, DWORD nSize,
                                       void*)
{
  if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || !lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* found = Lookup(dwMessageId);
  if (!found) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  std::string_view text(found);
  const DWORD length = static_cast<DWORD>(text.size() + 2);  // with "\r\n"
  char* out = nullptr;
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    out = static_cast<char*>(LocalAlloc(0, std::max<DWORD>(length + 1, nSize)));
    if (!out) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    *reinterpret_cast<char**>(lpBuffer) = out;
  } else {
    if (nSize < length + 1) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    out = lpBuffer;
  }
  std::memcpy(out, text.data(), text.size());
  std::memcpy(out + text.size(), "\r\n", 3);
  return length;
}
