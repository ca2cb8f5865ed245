/*
 * Takes Windows paths apart, joins them and checks or creates folders on disk. Both slashes are
 * accepted as separators; searches run on a copy with backslashes, whose positions also fit the
 * original because one character replaces one. Most of the splitting rests on GetLastPathComponent
 * and GetParentDirectory, which treat a trailing separator as an empty last name. Many functions
 * assert that the path is not empty, so callers must test for that first.
 */
#include "devui/WindowsPathUtils.h"

#include <windows.h>

#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "WindowsPathUtils";
constexpr DWORD kDirectoryAttribute = 0x10;
// Also counted as a folder when creating (a mount point of a card).
constexpr DWORD kReparsePointAttribute = 0x400;

bool IsSeparator(TCHAR ch) { return ch == _T('\\') || ch == _T('/'); }

void AssertNotEmpty(const CString& path) { FATAL_ASSERT(path.GetLength() != 0); }

// The name and the position of the dot that ends its stem (first or last).
CString CutAtDot(const CString& path, bool lastDot, bool keepExtension)
{
  const CString name = CWindowsPathUtils::GetLastPathComponent(path);
  // For "a.tar.gz" the first dot gives the stem "a" and extension "tar.gz", the last dot "a.tar"
  // and "gz". Searching the name alone keeps dots in folder names out.
  const int dot = lastDot ? name.ReverseFind(_T('.')) : name.Find(_T('.'));
  if (keepExtension) {
    if (dot < 0)
      return CString();
    CString extension = name.Mid(dot + 1);
    extension.MakeLower();
    return extension;
  }
  return dot < 0 ? name : name.Left(dot);
}
}  // namespace

CString CWindowsPathUtils::NormalizeSeparators(const CString& path)
{
  CString normal = path;
  normal.Replace(_T('/'), _T('\\'));
  return normal;
}

// Unlike the two checks below, this one accepts an empty path and answers false.
bool CWindowsPathUtils::IsExistentPath(const CString& path)
{
  return path.GetLength() != 0 && ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

bool CWindowsPathUtils::IsExistentFile(const CString& path)
{
  AssertNotEmpty(path);
  const DWORD attributes = ::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kDirectoryAttribute) == 0;
}

bool CWindowsPathUtils::IsExistentDirectory(const CString& path)
{
  AssertNotEmpty(path);
  const DWORD attributes = ::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kDirectoryAttribute) != 0;
}

bool CWindowsPathUtils::IsAbsolutePath(const CString& path)
{
  if (path.GetLength() == 0)
    return false;
  return path.Find(_T(':')) >= 0 || IsSeparator(path[0]);
}

bool CWindowsPathUtils::IsRelativePath(const CString& path)
{
  AssertNotEmpty(path);
  return !IsAbsolutePath(path);
}

// The root of "C:\dir" is "C:" without the separator, that of "\dir" is the separator itself.
CString CWindowsPathUtils::GetPathRoot(const CString& path)
{
  if (!IsAbsolutePath(path))
    return CString();
  if (IsSeparator(path[0]))
    return path.Left(1);
  return path.Left(2);
}

std::vector<CString> CWindowsPathUtils::GetPathComponents(const CString& path)
{
  const CString normal = NormalizeSeparators(path);
  std::vector<CString> components;
  int start = 0;
  if (IsAbsolutePath(normal)) {
    components.push_back(GetPathRoot(normal));
    start = normal.Find(_T('\\')) + 1;  // 0 for C:dir
  }
  // "C:\a\b" yields "C:", "a" and "b". A doubled separator yields an empty component, a trailing
  // one adds nothing.
  for (int sep = normal.Find(_T('\\'), start); sep >= 0; sep = normal.Find(_T('\\'), start)) {
    components.push_back(normal.Mid(start, sep - start));
    start = sep + 1;
  }
  if (start < normal.GetLength())
    components.push_back(normal.Mid(start));
  return components;
}

bool CWindowsPathUtils::EndsWithPathSeparator(const CString& path)
{
  AssertNotEmpty(path);
  return IsSeparator(path[path.GetLength() - 1]);
}

// Removes a single separator, so "\" becomes empty.
CString CWindowsPathUtils::RemoveTrailingSeparator(const CString& path)
{
  return EndsWithPathSeparator(path) ? path.Left(path.GetLength() - 1) : path;
}

CString CWindowsPathUtils::MakeAbsolutePath(const CString& path)
{
  AssertNotEmpty(path);
  // There is no current folder on the instrument: a relative path is taken
  // as lying below the root.
  if (IsAbsolutePath(path))
    return path;
  return AppendFileName(CString(_T("\\")), path);
}

// Goes up in half steps: "\a\b" gives "\a\", and that gives "\a". Callers that climb must strip
// the separator in between. A bare name gives an empty string.
CString CWindowsPathUtils::GetParentDirectory(const CString& path)
{
  if (EndsWithPathSeparator(path))
    return RemoveTrailingSeparator(path);
  const int sep = NormalizeSeparators(path).ReverseFind(_T('\\'));
  return sep < 0 ? CString() : path.Left(sep + 1);
}

CString CWindowsPathUtils::GetLastPathComponent(const CString& path)
{
  if (EndsWithPathSeparator(path))
    return CString();
  const int sep = NormalizeSeparators(path).ReverseFind(_T('\\'));
  return sep < 0 ? path : path.Mid(sep + 1);
}

CString CWindowsPathUtils::GetFileName(const CString& path) { return GetLastPathComponent(path); }

CString CWindowsPathUtils::GetFileExtensions(const CString& path) { return CutAtDot(path, false, true); }

CString CWindowsPathUtils::GetFileExtension(const CString& path) { return CutAtDot(path, true, true); }

CString CWindowsPathUtils::GetFileNameWithoutExtensions(const CString& path) { return CutAtDot(path, false, false); }

CString CWindowsPathUtils::GetFileNameWithoutExtension(const CString& path) { return CutAtDot(path, true, false); }

CString CWindowsPathUtils::AppendFileName(const CString& directory, const CString& name)
{
  CString result = directory;
  if (!EndsWithPathSeparator(directory))
    result += _T('\\');
  result += name;
  return result;
}

CString CWindowsPathUtils::AppendRelativePath(const CString& base, const CString& relativePath)
{
  AssertNotEmpty(base);
  AssertNotEmpty(relativePath);
  FATAL_ASSERT(IsRelativePath(relativePath));
  return AppendFileName(base, relativePath);
}

// Adds the dot itself, hence the assertion that the extension does not bring one.
CString CWindowsPathUtils::AddExtension(const CString& path, const CString& extensionWithoutDot)
{
  FATAL_ASSERT(extensionWithoutDot.GetLength() > 0);
  // clang-format off
  FATAL_ASSERT(extensionWithoutDot[ 0 ] != _T('.'));
  // clang-format on
  CString result = path;
  result += _T('.');
  result += extensionWithoutDot;
  return result;
}

// Climbs until a folder exists: if only "\a" is there, "\a\b\c" is tried, then "\a\b", then "\a"
// is returned. The root "\" is stripped to an empty string, which ends the loop with an empty
// result.
CString CWindowsPathUtils::GetNearestExistingDirectory(const CString& path)
{
  FATAL_ASSERT(IsAbsolutePath(path));
  FATAL_ASSERT(path.GetLength() > 0);
  CString candidate = RemoveTrailingSeparator(path);
  while (candidate.GetLength() != 0) {
    if (IsExistentDirectory(candidate))
      return candidate;
    const CString parent = GetParentDirectory(candidate);
    if (parent.GetLength() == 0)
      return CString();
    candidate = RemoveTrailingSeparator(parent);
  }
  return CString();
}

bool CWindowsPathUtils::CreateDirectoryRecursively(const CString& path)
{
  const CString normal = NormalizeSeparators(path);
  if (normal.GetLength() == 0)
    return false;
  const DWORD attributes = ::GetFileAttributesW(normal);
  // An existing entry settles the answer: true for a folder or mount point, false for a plain
  // file.
  if (attributes != INVALID_FILE_ATTRIBUTES)
    return (attributes & (kDirectoryAttribute | kReparsePointAttribute)) != 0;
  const int sep = normal.ReverseFind(_T('\\'));
  // Creates the upper levels first. Their result needs no check, since CreateDirectoryW below
  // fails if the parent is missing. The recursion ends at an existing level or an empty path.
  if (sep >= 0)
    CreateDirectoryRecursively(normal.Left(sep));
  return ::CreateDirectoryW(normal, nullptr) != FALSE;
}
