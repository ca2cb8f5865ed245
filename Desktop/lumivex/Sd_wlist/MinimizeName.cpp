/*
 * Shortens a path step by step, measuring it after each cut in the font the canvas has at that
 * moment.
 */
#include "MinimizeName.h"

namespace {

// "a\b\c\" becomes "...\b\c\", "...\b\c\" becomes "...\c\".
void CutFirstDirectory(std::u16string& dir)
{
  // The leading backslash is set aside so that the cut hits a folder name, and is put back
  // afterwards.
  const bool root = !dir.empty() && dir[0] == u'\\';
  if (root)
    dir.erase(0, 1);
  if (dir.compare(0, 4, u"...\\") == 0)
    dir.erase(0, 4);
  const size_t slash = dir.find(u'\\');
  if (slash != std::u16string::npos)
    dir = u"...\\" + dir.substr(slash + 1);
  else
    dir.clear();
  if (root)
    dir = u"\\" + dir;
}

}  // namespace

UnicodeString MinimizeName(const UnicodeString& fileName, TCanvas* canvas, int maxWidth)
{
  std::u16string dir = ExtractFilePath(fileName).u16();
  const std::u16string name = ExtractFileName(fileName).u16();
  std::u16string drive;
  if (dir.size() >= 2 && dir[1] == u':') {
    drive = dir.substr(0, 2);
    dir.erase(0, 2);
  }
  UnicodeString result = fileName;
  // If nothing fits, "C:\a\b\f.sor" goes through "C:\...\b\f.sor", "C:\...\f.sor" and "...\f.sor"
  // to "f.sor".
  while ((!dir.empty() || !drive.empty()) && canvas->TextWidth(result) > maxWidth) {
    if (dir == u"\\...\\") {
      drive.clear();
      dir = u"...\\";
    } else if (dir.empty()) {
      drive.clear();
    } else {
      CutFirstDirectory(dir);
    }
    result = UnicodeString(drive + dir + name);
  }
  return result;
}
