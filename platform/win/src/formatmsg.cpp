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

// The texts carry no line end, since both calls append one, and must stay ASCII because
// FormatMessageW widens them char by char.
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
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application."},
    {ERROR_BADDB, "The configuration registry database is corrupt."},
    {ERROR_CANTWRITE,
     "An I/O operation initiated by the registry failed unrecoverably. The registry could not write in "
     "the log file."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {0x80004001u, "Not implemented"},
    {0x80004002u, "No such interface supported"},
    {0x80004005u, "Unspecified error"},
    {0x80040154u, "Class not registered"},
    {0x80040200u, "Error registering the type library."},
    {0x80040201u, "Error registering the class."},
};

// The full code is tried first, so an HRESULT with its own entry gets that text. 0x80070005 has
// none and is looked up again as 5, "Access is denied."; the masked code has a zero upper half, so
// the recursion goes one level deep at most. Null means no text.
const char* Lookup(DWORD code)
{
  for (const SystemText& t : kTexts)
    if (t.code == code)
      return t.text;
  // An HRESULT of the Win32 facility has the text of its code.
  if ((code & 0xFFFF0000u) == 0x80070000u)
    return Lookup(code & 0xFFFFu);
  return nullptr;
}

}  // namespace

// Returns the length without the NUL, or 0 with the last error set. A success is never 0, because
// the line end alone counts 2.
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
  // "Access is denied." has 17 characters, so length is 19 and the buffer needs 20 with the NUL.
  const DWORD length = static_cast<DWORD>(text.size() + 2);  // with "\r\n"
  char* out = nullptr;
  // In this mode lpBuffer is really the address of a pointer, which receives the new block; the
  // caller releases it with LocalFree. nSize is then a minimum size, not a limit.
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // Flags of 0 ask for a fixed block, whose handle is its address and can be written to
    // directly.
    out = static_cast<char*>(LocalAlloc(0, std::max<DWORD>(length + 1, nSize)));
    if (!out) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    *reinterpret_cast<char**>(lpBuffer) = out;
  } else {
    // Checked before any writing, so a buffer that is too small is left untouched.
    if (nSize < length + 1) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    out = lpBuffer;
  }
  std::memcpy(out, text.data(), text.size());
  // The 3 bytes include the literal's NUL.
  std::memcpy(out + text.size(), "\r\n", 3);
  return length;
}

// Takes the same steps as FormatMessageA, with nSize and the result counted in WCHARs.
extern "C" DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPWSTR lpBuffer, DWORD nSize,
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
  std::string_view text(found);  // the texts are ASCII
  const DWORD length = static_cast<DWORD>(text.size() + 2);
  WCHAR* out = nullptr;
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // LocalAlloc takes bytes, hence the factor: 20 characters need 40.
    out = static_cast<WCHAR*>(LocalAlloc(0, std::max<DWORD>(length + 1, nSize) * sizeof(WCHAR)));
    if (!out) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    *reinterpret_cast<WCHAR**>(lpBuffer) = out;
  } else {
    if (nSize < length + 1) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    out = lpBuffer;
  }
  // Copied element by element because each char has to widen to a WCHAR, which memcpy would not
  // do.
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = u'\r';
  out[text.size() + 1] = u'\n';
  out[text.size() + 2] = u'\0';
  return length;
}
