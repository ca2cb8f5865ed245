/*
 * Looks up report settings in sections named after the setting, with the language file as the key,
 * and checks a font path on disk before giving it out.
 */
#include "ReportSettings.h"

#include "vcl/IniFiles.h"
#include "win/fileapi.h"

namespace {

vcl::UnicodeString ReadSetting(const vcl::UnicodeString& programFolder, const vcl::UnicodeString& section,
                               const vcl::UnicodeString& languageFile)
{
  vcl::TIniFile ini(programFolder + u"etc_gui\\ref_user.ini");
  // The last argument is the result for a missing key, so an absent setting reaches both callers
  // as an empty string.
  return ini.ReadString(section, languageFile.IsEmpty() ? vcl::UnicodeString(u"default") : languageFile, u"");
}

}  // namespace

vcl::UnicodeString ReadReportResourceDll(const vcl::UnicodeString& programFolder,
                                         const vcl::UnicodeString& languageFile)
{
  return ReadSetting(programFolder, u"ReportResourceDll", languageFile);
}

vcl::UnicodeString ReadReportFontsFile(const vcl::UnicodeString& programFolder, const vcl::UnicodeString& languageFile)
{
  const vcl::UnicodeString relative = ReadSetting(programFolder, u"ReportFonts", languageFile);
  if (relative.IsEmpty())
    return vcl::UnicodeString();
  const vcl::UnicodeString path = programFolder + relative;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A folder at that path is refused like a missing file, since it can't serve as a font file.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return vcl::UnicodeString();
  return path;
}
