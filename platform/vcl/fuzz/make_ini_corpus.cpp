// Writes the seed inputs of the ini files' fuzz target into a folder (a
// host path) through TMemIniFile: the same sections in ANSI, UTF-8 and
// UTF-16, with numbers, a truth value, a date and a quoted text.
#include <cstdio>
#include <filesystem>
#include <string>

#include "standin/path.h"
#include "vcl/IniFiles.h"

using namespace vcl;

namespace {

void Write(const std::filesystem::path& file, TEncoding* encoding)
{
  TMemIniFile ini(UnicodeString(win::ToWindowsPath(file).c_str()), encoding);
  ini.WriteString(u"Window", u"Caption", u"\u0420\u0435\u0444\u043b\u0435\u043a\u0442");
  ini.WriteInteger(u"Window", u"Left", -120);
  ini.WriteString(u"Window", u"Hex", u"0x1F");
  ini.WriteBool(u"Window", u"Maximized", true);
  ini.WriteFloat(u"Trace", u"Index", 1.4682);
  ini.WriteDateTime(u"Trace", u"Saved", TDateTime(45000.5));
  ini.WriteString(u"Trace", u"Comment", u"\"quoted text\"");
  ini.WriteString(u"Empty", u"Name", u"");
  ini.UpdateFile();
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_ini_corpus FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  Write(folder / "ansi.ini", TEncoding::Default);
  Write(folder / "utf8.ini", TEncoding::UTF8);
  Write(folder / "utf16.ini", TEncoding::Unicode);
  return 0;
}
