/*
 * Returns the program folder as a Windows path that file names can be appended to directly.
 */
#include "ProgramFolder.h"

#include "standin/path.h"

vcl::UnicodeString ProgramFolderPath()
{
  std::u16string path = win::ToWindowsPath(win::ProgramFolder());
  // A drive root such as "C:\\" already ends in a backslash and gets no second one.
  if (path.empty() || path.back() != u'\\')
    path.push_back(u'\\');
  return vcl::UnicodeString(path);
}
