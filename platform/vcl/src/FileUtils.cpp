/*
 * Searches, file operations and path splitting in the manner of the VCL, on top of the Win32
 * calls. A search starts with FindFirst, goes on with FindNext while the answer is 0 and ends with
 * FindClose; the TSearchRec carries the find handle, the raw Win32 entry and the attribute filter
 * from call to call. The Extract functions work on the text alone, with 1-based positions where 0
 * means that no delimiter was found. ForceDirectories uses them to make missing parents first.
 */
#include "vcl/FileUtils.h"

#include "standin/path.h"
#include "vcl/Exception.h"
#include "vcl/StringFunctions.h"
#include "win/error.h"
#include "win/timeapi.h"

namespace vcl {

namespace {

const UnicodeString kDelimiters = u"\\/:";
const UnicodeString kPathDelimiters = u"\\/";

bool Matches(const TSearchRec& rec) { return (static_cast<int>(rec.FindData.dwFileAttributes) & rec.ExcludeAttr) == 0; }

void Fill(TSearchRec& rec)
{
  const WIN32_FIND_DATAW& fd = rec.FindData;
  rec.Size = (static_cast<int64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
  rec.Attr = static_cast<int>(fd.dwFileAttributes);
  rec.Name = UnicodeString(fd.cFileName);
  FILETIME local;
  WORD date = 0, time = 0;
  if (FileTimeToLocalFileTime(&fd.ftLastWriteTime, &local))
    FileTimeToDosDateTime(&local, &date, &time);
  rec.Time = static_cast<int>((static_cast<uint32_t>(date) << 16) | time);
}

// Advances until an entry passes the attribute filter.
int NextMatching(TSearchRec& rec)
{
  while (!Matches(rec)) {
    if (!FindNextFileW(rec.FindHandle, &rec.FindData))
      return static_cast<int>(GetLastError());
  }
  Fill(rec);
  return 0;
}

}  // namespace

TDateTime TSearchRec::TimeStamp() const
{
  FILETIME local;
  if (!FileTimeToLocalFileTime(&FindData.ftLastWriteTime, &local))
    return TDateTime();
  return FileTimeToDateTime(local);
}

int FindFirst(const UnicodeString& path, int attr, TSearchRec& rec)
{
  // Only these four attributes can hide an entry, and only when attr does not ask for them. With
  // attr = faDirectory, directories and plain files both pass while hidden and system entries are
  // skipped; read-only files pass whatever attr says.
  rec.ExcludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  rec.FindHandle = FindFirstFileW(path.c_str(), &rec.FindData);
  if (rec.FindHandle == INVALID_HANDLE_VALUE)
    return static_cast<int>(GetLastError());
  int r = NextMatching(rec);
  // The error code is already in r, so closing cannot change the answer, and after a failure the
  // caller has no handle left to close.
  if (r != 0)
    FindClose(rec);
  return r;
}

int FindNext(TSearchRec& rec)
{
  if (rec.FindHandle == INVALID_HANDLE_VALUE)
    return ERROR_INVALID_HANDLE;
  if (!FindNextFileW(rec.FindHandle, &rec.FindData))
    return static_cast<int>(GetLastError());
  return NextMatching(rec);
}

void FindClose(TSearchRec& rec)
{
  if (rec.FindHandle != INVALID_HANDLE_VALUE) {
    ::FindClose(rec.FindHandle);
    // Makes a second FindClose do nothing and a later FindNext answer ERROR_INVALID_HANDLE.
    rec.FindHandle = INVALID_HANDLE_VALUE;
  }
}

bool FileExists(const UnicodeString& fileName)
{
  DWORD a = GetFileAttributesW(fileName.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const UnicodeString& directory)
{
  DWORD a = GetFileAttributesW(directory.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceDirectories(const UnicodeString& directory)
{
  if (directory.IsEmpty())
    throw EInOutError(u"Unable to create directory");
  UnicodeString dir = ExcludeTrailingPathDelimiter(directory);
  if (dir.IsEmpty())
    return DirectoryExists(directory);  // the root
  // "C:" names the current directory of the drive and "C:\" its root, so both spellings are tried.
  if (DirectoryExists(dir) || DirectoryExists(IncludeTrailingPathDelimiter(dir)))
    return true;
  UnicodeString parent = ExtractFileDir(dir);
  // CreateDirectoryW makes a single level, so parents come first. The parent is empty for a lone
  // relative name, where the recursion would throw, and equals dir for "C:", where it would not
  // end.
  if (!parent.IsEmpty() && parent != dir && !ForceDirectories(parent))
    return false;
  return CreateDir(dir);
}

bool CreateDir(const UnicodeString& directory) { return CreateDirectoryW(directory.c_str(), nullptr) != FALSE; }
bool RemoveDir(const UnicodeString& directory)
{
  return RemoveDirectoryW(ExcludeTrailingPathDelimiter(directory).c_str()) != FALSE;
}
bool DeleteFile(const UnicodeString& fileName) { return ::DeleteFileW(fileName.c_str()) != FALSE; }
bool RenameFile(const UnicodeString& oldName, const UnicodeString& newName)
{
  return MoveFileW(oldName.c_str(), newName.c_str()) != FALSE;
}

int64_t FileSizeOf(const UnicodeString& fileName)
{
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExW(fileName.c_str(), GetFileExInfoStandard, &d) ||
      (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return -1;
  return (static_cast<int64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

UnicodeString GetCurrentDir() { return UnicodeString(win::CurrentDirectory()); }
bool SetCurrentDir(const UnicodeString& directory) { return SetCurrentDirectoryW(directory.c_str()) != FALSE; }
UnicodeString ExpandFileName(const UnicodeString& fileName)
{
  return UnicodeString(win::FullWindowsPath(fileName.u16()));
}

UnicodeString ExtractFileName(const UnicodeString& path)
{
  return path.SubString(path.LastDelimiter(kDelimiters) + 1, path.Length());
}

UnicodeString ExtractFilePath(const UnicodeString& path) { return path.SubString(1, path.LastDelimiter(kDelimiters)); }

UnicodeString ExtractFileDir(const UnicodeString& path)
{
  // "C:\a\b.txt" has its last delimiter at 5 and gives "C:\a"; "C:\b" has it at 3, right after the
  // colon, and gives "C:\".
  int i = path.LastDelimiter(kDelimiters);
  // Keep the delimiter of a root ("C:\", "\").
  if (i > 1 && path.IsDelimiter(kPathDelimiters, i) && !path.IsDelimiter(kDelimiters, i - 1))
    --i;
  return path.SubString(1, i);
}

UnicodeString ExtractFileExt(const UnicodeString& path)
{
  // The delimiters are searched together with the dot so that a dot in a directory name does not
  // count: "a.b\c" stops at the backslash and has no extension.
  int i = path.LastDelimiter(u"." + kDelimiters);
  if (i > 0 && path[i] == u'.')
    return path.SubString(i, path.Length());
  return UnicodeString();
}

UnicodeString ExtractFileDrive(const UnicodeString& path)
{
  if (path.Length() >= 2 && path[2] == u':')
    return path.SubString(1, 2);
  if (path.Length() >= 2 && path.IsDelimiter(kPathDelimiters, 1) && path.IsDelimiter(kPathDelimiters, 2)) {
    // \\server\share
    int slashes = 0;
    // The second delimiter after the leading pair ends the share: "\\srv\share\dir" gives
    // "\\srv\share".
    for (int i = 3; i <= path.Length(); ++i)
      if (path.IsDelimiter(kPathDelimiters, i) && ++slashes == 2)
        return path.SubString(1, i - 1);
    return path;
  }
  return UnicodeString();
}

UnicodeString ChangeFileExt(const UnicodeString& path, const UnicodeString& extension)
{
  int i = path.LastDelimiter(u"." + kDelimiters);
  // Without an extension the cut lies just past the end, so the new one is appended. It must bring
  // its own dot.
  if (i == 0 || path[i] != u'.')
    i = path.Length() + 1;
  return path.SubString(1, i - 1) + extension;
}

UnicodeString IncludeTrailingPathDelimiter(const UnicodeString& path)
{
  if (!path.IsEmpty() && path.IsDelimiter(kPathDelimiters, path.Length()))
    return path;
  return path + u"\\";
}

UnicodeString ExcludeTrailingPathDelimiter(const UnicodeString& path)
{
  UnicodeString r = path;
  if (!r.IsEmpty() && r.IsDelimiter(kPathDelimiters, r.Length()))
    r.SetLength(r.Length() - 1);
  return r;
}

}  // namespace vcl
