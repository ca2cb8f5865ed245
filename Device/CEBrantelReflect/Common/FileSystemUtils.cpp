/*
 * Measures, creates, lists, deletes and copies directories on top of the Win32 search functions.
 * The walks share FirstRealEntry and NextRealEntry, which skip the dot entries and report their
 * end through the thread's last error. That error is part of the result: the delete and copy walks
 * read it to tell a finished folder from a broken search, so no call that may change it belongs
 * between the search and the check. Predicates passed by the caller can stop a delete or copy
 * early, which still counts as success.
 */
#include "devui/FileSystemUtils.h"

#include "devui/FatalAssertion.h"
#include "devui/HandleGuard.h"
#include "devui/WindowsPathUtils.h"

namespace {
constexpr const char* kAssertSource = "FileSystemUtils";
constexpr uint64_t kAllocationUnit = 2048;

CString Child(const CString& folder, const char16_t* name) { return folder + u"\\" + name; }

bool IsFolder(const WIN32_FIND_DATAW& data) { return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

uint64_t RoundedFileSize(const WIN32_FIND_DATAW& data)
{
  const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // Rounds up to whole units: 0 stays 0, 1 becomes 2048 and 2049 becomes 4096.
  return (size + kAllocationUnit - 1) / kAllocationUnit * kAllocationUnit;
}

CString WithoutTrailingSeparator(const CString& path)
{
  CString normalized = CWindowsPathUtils::NormalizeSeparators(path);
  if (normalized.GetLength() > 1 && normalized[normalized.GetLength() - 1] == u'\\')
    normalized.Delete(normalized.GetLength() - 1);
  return normalized;
}

// The next real entry of the search; false at the end (the last error tells
// a finished folder from a failed search).
bool NextRealEntry(HANDLE search, WIN32_FIND_DATAW& data)
{
  while (FindNextFileW(search, &data))
    if (!CFileSystemUtils::IsDotEntry(data.cFileName))
      return true;
  return false;
}

// The first real entry of a search for folder\*, or an invalid handle with
// the last error set.
HANDLE FirstRealEntry(const CString& folder, WIN32_FIND_DATAW& data)
{
  HANDLE search = FindFirstFileW(folder + u"\\*", &data);
  if (search == INVALID_HANDLE_VALUE || !CFileSystemUtils::IsDotEntry(data.cFileName))
    return search;
  if (NextRealEntry(search, data))
    return search;
  // FindClose may overwrite the last error, so it is saved and put back. A folder holding only dot
  // entries thus reports ERROR_NO_MORE_FILES.
  const DWORD error = GetLastError();
  FindClose(search);
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// Case-insensitive: the target parent is the source or lies below it.
bool LiesInside(const CString& path, const CString& folder)
{
  CString p = path;
  CString f = folder;
  p.MakeUpper();
  f.MakeUpper();
  // The separator check keeps siblings apart: C:\AB begins with C:\A but has B at index 4, while
  // C:\A\B has the separator there and lies inside.
  return p == f || (p.GetLength() > f.GetLength() && p.Left(f.GetLength()) == f && p[f.GetLength()] == u'\\');
}

}  // namespace

bool CFileSystemUtils::IsDotEntry(const char16_t* name)
{
  return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

bool CFileSystemUtils::IsExistsError(DWORD error)
{
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

DiskSpace CFileSystemUtils::QueryDiskSpace(const CString& path)
{
  ULARGE_INTEGER available{};
  ULARGE_INTEGER total{};
  ULARGE_INTEGER free{};
  // A failed query gives a value-initialized DiskSpace, not an error.
  if (!GetDiskFreeSpaceExW(path, &available, &total, &free))
    return {};
  return DiskSpace{available.QuadPart, total.QuadPart, free.QuadPart};
}

// Adds up file sizes rounded to 2048 bytes, plus one unit for each subfolder at any depth; the
// directory itself is not charged. A 100-byte file beside an empty subfolder gives 2048 + 2048 =
// 4096. An empty or unreadable directory gives 0, with the last error left by the search.
uint64_t CFileSystemUtils::GetDirectorySize(const CString& directory)
{
  FATAL_ASSERT_TEXT(CWindowsPathUtils::IsExistentDirectory(directory),
                    "CWindowsPathUtils::IsExistentDirectory( directory )");
  SetLastError(ERROR_SUCCESS);
  WIN32_FIND_DATAW data{};
  {
    HANDLE self = FindFirstFileW(directory, &data);
    if (self == INVALID_HANDLE_VALUE)
      return 0;
    FindClose(self);
  }
  HANDLE search = FirstRealEntry(directory, data);
  if (search == INVALID_HANDLE_VALUE)
    return 0;
  FindHandleGuard guard(search);
  uint64_t size = 0;
  do {
    // Clears the error that a nested call on an empty subfolder leaves behind.
    SetLastError(ERROR_SUCCESS);
    if (IsFolder(data))
      size += GetDirectorySize(Child(directory, data.cFileName)) + kAllocationUnit;
    else
      size += RoundedFileSize(data);
  } while (NextRealEntry(search, data));
  SetLastError(ERROR_SUCCESS);
  return size;
}

// Extends the path one component at a time and creates what is missing. The first component is
// only the starting point and is never created. On failure, the levels made so far remain.
bool CFileSystemUtils::CreateDirRecursively(const CString& dirPath)
{
  FATAL_ASSERT(CWindowsPathUtils::IsAbsolutePath(dirPath));
  const std::vector<CString> comps = CWindowsPathUtils::GetPathComponents(dirPath);
  FATAL_ASSERT(comps.size() > 0);
  CString running = comps[0];
  for (size_t i = 1; i < comps.size(); ++i) {
    running = CWindowsPathUtils::AppendRelativePath(running, comps[i]);
    if (!CWindowsPathUtils::IsExistentDirectory(running) && !CreateDirectoryW(running, nullptr))
      return false;
  }
  return true;
}

// Calls the visitor with the full path of each direct entry, folders included, and does not
// descend. An empty folder causes no call.
void CFileSystemUtils::FindFiles(const CString& dir, const Visitor& visitor)
{
  FATAL_ASSERT_TEXT(CWindowsPathUtils::IsExistentDirectory(dir), "CWindowsPathUtils::IsExistentDirectory( dir )");
  WIN32_FIND_DATAW data{};
  HANDLE searchHandle = FirstRealEntry(dir, data);
  FATAL_ASSERT(searchHandle);
  FindHandleGuard guard(searchHandle);
  if (!guard.Holds())
    return;
  do
    visitor(Child(dir, data.cFileName));
  while (NextRealEntry(searchHandle, data));
}

// Deletes the contents first, because RemoveDirectoryW accepts only an empty folder. The functor
// is asked about each direct file and at last about the folder itself; when it refuses, the work
// stops there, returns true and leaves the rest in place.
bool CFileSystemUtils::DeleteDirectory(const CString& directory, const PathPredicate& functor)
{
  FATAL_ASSERT(functor);
  const CString folder = WithoutTrailingSeparator(directory);
  WIN32_FIND_DATAW data{};
  HANDLE searchHandle = FirstRealEntry(folder, data);
  FATAL_ASSERT(searchHandle);
  // For an empty folder the loop below is skipped, and this value from FirstRealEntry already says
  // ERROR_NO_MORE_FILES.
  DWORD endError = GetLastError();
  {
    // The inner scope closes the search before RemoveDirectoryW, as an open search handle would
    // keep the folder from being removed.
    FindHandleGuard guard(searchHandle);
    if (guard.Holds()) {
      do {
        const CString path = Child(folder, data.cFileName);
        if (IsFolder(data)) {
          // Subfolders go without asking: the caller's functor is replaced by one that agrees to
          // everything.
          if (!DeleteDirectory(path, [](const CString&) { return true; }))
            return false;
        } else {
          if (!functor(path))
            return true;
          if (!DeleteFileW(path))
            return false;
        }
      } while (NextRealEntry(searchHandle, data));
      endError = GetLastError();
    }
  }
  if (endError != ERROR_NO_MORE_FILES)
    return false;
  if (!functor(folder))
    return true;
  return RemoveDirectoryW(folder) != FALSE;
}

// Copies the source as a new folder inside targetPath: C:\A copied to D:\B becomes D:\B\A. An
// existing target folder is merged into. Files already copied stay when a later one fails.
bool CFileSystemUtils::CopyDirectory(const CString& sourcePath, const CString& targetPath,
                                     const PairPredicate& overwrite, const PairPredicate& functor)
{
  FATAL_ASSERT(functor);
  const CString source = WithoutTrailingSeparator(sourcePath);
  const CString targetParent = WithoutTrailingSeparator(targetPath);
  if (source == targetParent)
    return false;
  if (!CWindowsPathUtils::IsExistentDirectory(source) || !CWindowsPathUtils::IsExistentDirectory(targetParent))
    return false;
  // A copy into its own tree would meet its own copies without end.
  if (LiesInside(targetParent, source))
    return false;
  // The functor sees the source and the parent folder here, but full file paths in the loop. A
  // refusal ends only the current level with true, so a refused subfolder is skipped and its
  // siblings are still copied.
  if (!functor(source, targetParent))
    return true;
  const CString newDirName = CWindowsPathUtils::GetLastPathComponent(source);
  FATAL_ASSERT(newDirName.GetLength() > 0);
  const CString target = targetParent + u"\\" + newDirName;
  if (!CWindowsPathUtils::IsExistentDirectory(target) && !CreateDirectoryW(target, nullptr))
    return false;
  WIN32_FIND_DATAW data{};
  HANDLE searchHandle = FirstRealEntry(source, data);
  FATAL_ASSERT(searchHandle);
  FindHandleGuard guard(searchHandle);
  // An empty source is a complete copy; any other search error is a failure.
  if (!guard.Holds())
    return GetLastError() == ERROR_NO_MORE_FILES || GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const CString s = Child(source, data.cFileName);
    const CString d = Child(target, data.cFileName);
    if (IsFolder(data)) {
      // The new folder is passed as the parent, and the nested call appends the subfolder's name
      // itself.
      if (!CopyDirectory(s, target, overwrite, functor))
        return false;
      continue;
    }
    if (!functor(s, d))
      return true;
    if (s == d)
      return false;
    // The first attempt refuses to replace a file, so overwrite is asked only about files that
    // really exist. Without an overwrite predicate, an existing file makes the copy fail.
    if (CopyFileW(s, d, TRUE))
      continue;
    if (!IsExistsError(GetLastError()))
      return false;
    if (!overwrite || !overwrite(s, d))
      return false;
    if (!CopyFileW(s, d, FALSE))
      return false;
  } while (NextRealEntry(searchHandle, data));
  return GetLastError() == ERROR_NO_MORE_FILES;
}
