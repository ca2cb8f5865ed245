// Whole-folder operations on the instrument's file system: volume space,
// the space a tree takes, creating missing folders, visiting, deleting and
// copying trees. Entries standing for a folder itself or its parent ("."
// and "..") are never visited, whatever the system lists.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <functional>

struct DiskSpace {
  uint64_t freeBytesAvailable = 0;
  uint64_t totalBytes = 0;
  uint64_t totalFreeBytes = 0;
};

class CFileSystemUtils {
public:
  CFileSystemUtils() = delete;

  // Continue predicates: false stops the operation, which then counts as done.
  using PathPredicate = std::function<bool(const CString& path)>;
  using PairPredicate = std::function<bool(const CString& source, const CString& target)>;
  using Visitor = std::function<void(const CString& path)>;

  // Zeros when the volume cannot be queried.
  static DiskSpace QueryDiskSpace(const CString& path);
  // Files raised to whole 2048-byte units, 2048 more for every subfolder.
  static uint64_t GetDirectorySize(const CString& directory);
  static bool CreateDirRecursively(const CString& dirPath);
  // Every entry of the folder (not recursive), full paths, in system order.
  static void FindFiles(const CString& dir, const Visitor& visitor);
  // False on the first failed deletion; what was deleted stays deleted.
  static bool DeleteDirectory(const CString& directory, const PathPredicate& functor);
  // The source folder becomes a folder of the target parent (merged into
  // one of the same name). False when the target lies inside the source, on
  // the first failed copy, and when an existing file may not be overwritten.
  static bool CopyDirectory(const CString& source, const CString& targetParent, const PairPredicate& overwrite,
                            const PairPredicate& functor);

  // A copy that failed because the target exists, by either code the
  // system gives for it.
  static bool IsExistsError(DWORD error);
  // "." and "..".
  static bool IsDotEntry(const char16_t* name);
};
