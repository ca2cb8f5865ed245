// File and folder helpers on the machine's Windows paths (standin/path.h).
// Path functions treat '\', '/' and the drive's ':' as delimiters.
#pragma once

#include <cstdint>

#include "vcl/DateTime.h"
#include "vcl/UnicodeString.h"
#include "win/fileapi.h"

namespace vcl {

enum : int {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,
  faNormal = 0x80,
  faAnyFile = 0x1FF,
};

struct TSearchRec {
  int Time = 0;  // last write, local time as a DOS date (high word) and time
  int64_t Size = 0;
  int Attr = 0;
  UnicodeString Name;
  int ExcludeAttr = 0;
  HANDLE FindHandle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW FindData{};
  TDateTime TimeStamp() const;
};

// 0 when an entry was found, else the system error code. Entries that are
// hidden, system files or folders are skipped unless `attr` names them.
int FindFirst(const UnicodeString& path, int attr, TSearchRec& rec);
int FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);

bool FileExists(const UnicodeString& fileName);  // a file, not a folder
bool DirectoryExists(const UnicodeString& directory);
// Makes the folder and those above it; an empty name throws EInOutError.
bool ForceDirectories(const UnicodeString& directory);
bool CreateDir(const UnicodeString& directory);
bool RemoveDir(const UnicodeString& directory);
// (DeleteFile is DeleteFileW here, as the Win32 header names it.)
bool DeleteFile(const UnicodeString& fileName);
bool RenameFile(const UnicodeString& oldName, const UnicodeString& newName);
int64_t FileSizeOf(const UnicodeString& fileName);  // -1 when missing
UnicodeString GetCurrentDir();
bool SetCurrentDir(const UnicodeString& directory);
UnicodeString ExpandFileName(const UnicodeString& fileName);

UnicodeString ExtractFileName(const UnicodeString& path);
UnicodeString ExtractFilePath(const UnicodeString& path);  // with the final delimiter
UnicodeString ExtractFileDir(const UnicodeString& path);   // without it (but "C:\" stays)
UnicodeString ExtractFileExt(const UnicodeString& path);   // with the dot
UnicodeString ExtractFileDrive(const UnicodeString& path);
UnicodeString ChangeFileExt(const UnicodeString& path, const UnicodeString& extension);
UnicodeString IncludeTrailingPathDelimiter(const UnicodeString& path);
UnicodeString ExcludeTrailingPathDelimiter(const UnicodeString& path);
inline UnicodeString IncludeTrailingBackslash(const UnicodeString& path) { return IncludeTrailingPathDelimiter(path); }
inline UnicodeString ExcludeTrailingBackslash(const UnicodeString& path) { return ExcludeTrailingPathDelimiter(path); }

}  // namespace vcl
