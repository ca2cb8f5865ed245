#include "win/wstdio.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "file_internal.h"
#include "standin/text.h"
#include "win/error.h"

namespace {

// Host path of a run-time file name; false with errno set.
bool HostName(const WCHAR* name, win::detail::ResolvedPath& r)
{
  if (!name || !*name) {
    errno = name ? ENOENT : EINVAL;
    return false;
  }
  r = win::detail::Resolve(name);
  if (r.error == ERROR_INVALID_NAME) {
    errno = EINVAL;
    return false;
  }
  return true;
}

// The part of a run-time mode string the host's fopen understands.
bool HostMode(const WCHAR* mode, std::string& out)
{
  if (!mode)
    return false;
  std::u16string_view m(mode);
  m = m.substr(0, m.find(u','));  // ", ccs=UTF-8" and the like
  for (char16_t c : m)
    if (c == u'r' || c == u'w' || c == u'a' || c == u'+' || c == u'b' || c == u'x')
      out += static_cast<char>(c);
  return !out.empty() && (out[0] == 'r' || out[0] == 'w' || out[0] == 'a');
}

}  // namespace

extern "C" FILE* __cdecl _wfopen(const WCHAR* filename, const WCHAR* mode)
{
  std::string hostMode;
  if (!HostMode(mode, hostMode)) {
    errno = EINVAL;
    return nullptr;
  }
  win::detail::ResolvedPath r;
  if (!HostName(filename, r))
    return nullptr;
  return std::fopen(r.host.c_str(), hostMode.c_str());
}

extern "C" int __cdecl _wremove(const WCHAR* path)
{
  win::detail::ResolvedPath r;
  if (!HostName(path, r))
    return -1;
  struct stat st {};
  if (::stat(r.host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || !(st.st_mode & 0222))) {
    errno = EACCES;  // folders and read-only files stay, as with the run-time
    return -1;
  }
  return ::unlink(r.host.c_str());
}

extern "C" int __cdecl _wrename(const WCHAR* oldName, const WCHAR* newName)
{
  win::detail::ResolvedPath from, to;
  if (!HostName(oldName, from) || !HostName(newName, to))
    return -1;
  std::filesystem::path target = to.host;
  struct stat st {};
  if (::lstat(to.host.c_str(), &st) == 0) {
    struct stat fs {};
    if (::lstat(from.host.c_str(), &fs) != 0 || fs.st_ino != st.st_ino || fs.st_dev != st.st_dev) {
      errno = EEXIST;  // the run-time never replaces a file
      return -1;
    }
    // The same file under another case: take the case as written.
    std::u16string full = win::FullWindowsPath(newName);
    target = to.host.parent_path() / win::Utf16ToUtf8(full.substr(full.rfind(u'\\') + 1));
  }
  return std::rename(from.host.c_str(), target.c_str());
}

extern "C" int __cdecl _wmkdir(const WCHAR* path)
{
  win::detail::ResolvedPath r;
  if (!HostName(path, r))
    return -1;
  return ::mkdir(r.host.c_str(), 0777);
}
