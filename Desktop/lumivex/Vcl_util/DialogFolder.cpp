/*
 * Chooses a start folder for file dialogs and rewrites drive Z: paths for display.
 * DialogStartFolder tests the remembered folder and falls back on DocumentsFolder, which is empty
 * if the system names none.
 */
#include "DialogFolder.h"

#include <windows.h>
#include "standin/path.h"
#include "win/shfolder.h"

bool IsHostFileSystemPath(const vcl::UnicodeString& path)
{
  // The length is tested first, so that the two characters exist; they are counted from 1.
  return path.Length() >= 2 && (path[1] == u'Z' || path[1] == u'z') && path[2] == u':';
}

vcl::UnicodeString ShownPath(const vcl::UnicodeString& path)
{
  if (!IsHostFileSystemPath(path))
    return path;
  return vcl::UnicodeString(win::ToHostPath(path.u16()).generic_u16string());
}

vcl::UnicodeString DocumentsFolder()
{
  char16_t folder[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_PERSONAL, TRUE))
    return vcl::UnicodeString();
  return vcl::UnicodeString(folder);
}

vcl::UnicodeString DialogStartFolder(const vcl::UnicodeString& remembered)
{
  if (!remembered.IsEmpty() && !IsHostFileSystemPath(remembered)) {
    const DWORD attributes = GetFileAttributesW(remembered.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so a missing folder must
    // be ruled out first.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return remembered;
  }
  return DocumentsFolder();
}
