/*
 * Loads a file into memory with a single read, taking a UTF-8 path that is widened for the file
 * call. Failure and an empty file look the same to the caller: both give an empty vector.
 */
#include "rengine/ReadWholeFile.h"

#include "rengine/Utf8.h"
#include "win/fileapi.h"
#include "win/handle.h"

namespace rengine {

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
  const std::u16string widePath = treport::FromUtf8(path.c_str());
  HANDLE file = CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return {};
  std::vector<uint8_t> bytes;
  LARGE_INTEGER size{};
  // One read request carries at most a DWORD of bytes.
  if (GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart <= 0xFFFFFFFFll) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // A short read counts as a failure, so the caller gets the whole file or nothing.
    if (!bytes.empty() &&
        (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read < bytes.size()))
      bytes.clear();
  }
  CloseHandle(file);
  return bytes;
}

}  // namespace rengine
