// Fuzz target of the ini files' readers: the bytes as a file, read by
// TMemIniFile (once, with the encoding its preamble names) and by TIniFile
// (at every call). Every section and value is read, as text and as each
// number; no exception may come out.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "standin/path.h"
#include "vcl/IniFiles.h"
#include "vcl/TStringList.h"

using namespace vcl;

namespace {

const std::string& ScratchFile()
{
  static const std::string path = "/tmp/platform_vcl_fuzz_ini." + std::to_string(getpid()) + ".ini";
  return path;
}

bool WriteScratch(const uint8_t* data, size_t size)
{
  std::FILE* f = std::fopen(ScratchFile().c_str(), "wb");
  if (!f)
    return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// TIniFile reads the file at each call: a few sections and values are
// enough there.
void ReadAll(TCustomIniFile& ini, int most)
{
  TStringList sections;
  ini.ReadSections(&sections);
  for (int s = 0; s < sections.Count() && s < most; ++s) {
    const UnicodeString section = sections[s];
    TStringList names;
    ini.ReadSection(section, &names);
    TStringList values;
    ini.ReadSectionValues(section, &values);
    for (int k = 0; k < names.Count() && k < most; ++k) {
      const UnicodeString name = names[k];
      (void)ini.ReadString(section, name, u"");
      (void)ini.ReadInteger(section, name, -1);
      (void)ini.ReadBool(section, name, false);
      (void)ini.ReadFloat(section, name, -1.0);
      (void)ini.ReadDateTime(section, name, TDateTime(0.0));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 16) || !WriteScratch(data, size))
    return 0;
  const UnicodeString path(win::ToWindowsPath(ScratchFile()).c_str());
  {
    TMemIniFile mem(path);
    ReadAll(mem, 64);
    TStringList lines;
    mem.GetStrings(&lines);
    TMemIniFile copy(u"");
    copy.SetStrings(&lines);
    ReadAll(copy, 64);
  }
  TIniFile file(path);
  ReadAll(file, 3);
  return 0;
}
