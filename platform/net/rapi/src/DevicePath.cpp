/*
 * Turns a device path into a host path below the root. The text is first split into components
 * with "." and ".." settled, then walked from the root one component at a time against the disk,
 * an exact name winning over one that differs in case. The first refusal ends the walk with its
 * code in error and host left empty. Nothing is created here, so a missing last component comes
 * back as the path it would have.
 */
#include "DevicePath.h"

#include <system_error>
#include <vector>

#include "standin/text.h"
#include "win/codepage.h"
#include "win/error.h"

namespace rapi {

namespace {

bool IsBadNameChar(char16_t c)
{
  return c < 0x20 || c == u':' || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

// Works on the text alone, so "A\..\B" gives "B" even when no A exists. A bad component does not
// stop the split; the caller must check error before using the parts.
std::vector<std::u16string> Components(std::u16string_view path, DWORD& error)
{
  std::vector<std::u16string> parts;
  std::u16string part;
  auto flush = [&] {
    if (part.empty() || part == u".") {
      part.clear();
      return;
    }
    if (part == u"..") {
      // Never above the root.
      if (parts.empty())
        error = ERROR_ACCESS_DENIED;
      else
        parts.pop_back();
    } else {
      for (char16_t c : part)
        if (IsBadNameChar(c))
          error = ERROR_INVALID_NAME;
      parts.push_back(part);
    }
    part.clear();
  };
  for (char16_t c : path) {
    if (c == u'/' || c == u'\\')
      flush();
    else
      part.push_back(c);
  }
  flush();
  return parts;
}

// The entry of the folder whose name folds like the component, else none.
std::filesystem::path FindEntry(const std::filesystem::path& folder, const std::u16string& name)
{
  std::error_code ec;
  const std::filesystem::path exact = folder / win::Utf16ToUtf8(name);
  // symlink_status does not follow links, so a dangling link still counts as an entry and reaches
  // the caller's link check.
  if (std::filesystem::symlink_status(exact, ec).type() != std::filesystem::file_type::not_found)
    return exact;
  const std::u16string folded = win::FoldCase(name);
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (win::FoldCase(win::Utf8ToUtf16(entry.path().filename().string())) == folded)
      return entry.path();
  }
  return {};
}

}  // namespace

DevicePath ResolveDevicePath(const std::filesystem::path& root, std::u16string_view path)
{
  DevicePath result;
  const std::vector<std::u16string> parts = Components(path, result.error);
  if (result.error != 0)
    return result;
  std::filesystem::path current = root;
  std::error_code ec;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    std::filesystem::path next = FindEntry(current, parts[i]);
    if (next.empty()) {
      if (!last) {
        result.error = ERROR_PATH_NOT_FOUND;
        return result;
      }
      next = current / win::Utf16ToUtf8(parts[i]);
    } else if (std::filesystem::is_symlink(next, ec)) {
      // A link could lead out of the root.
      result.error = ERROR_ACCESS_DENIED;
      return result;
    } else if (!last && !std::filesystem::is_directory(next, ec)) {
      result.error = ERROR_PATH_NOT_FOUND;
      return result;
    }
    current = next;
  }
  result.host = current;
  result.isRoot = parts.empty();
  return result;
}

}  // namespace rapi
