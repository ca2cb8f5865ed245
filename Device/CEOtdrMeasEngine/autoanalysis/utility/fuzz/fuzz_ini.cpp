// Fuzz target of the ini readers: the bytes are read as a narrow ini file
// and as a UTF-16 one, from disk as the modules read them. Every key's typed
// getters run; the text the reader keeps writes and reads back to itself
// (when it holds no NUL: the text classes end there).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "standin/path.h"
#include "utility/TIni.h"
#include "utility/TwIni.h"

namespace {

const std::string& ScratchFile()
{
  static const std::string path = "/tmp/devutil_fuzz_ini." + std::to_string(getpid()) + ".ini";
  return path;
}

// The scratch file's Windows name (ASCII: a host path beyond the machine).
const std::string& WindowsName()
{
  static const std::string name = [] {
    const std::u16string wide = win::ToWindowsPath(ScratchFile());
    return std::string(wide.begin(), wide.end());
  }();
  return name;
}

bool WriteScratch(const uint8_t* data, size_t size)
{
  std::FILE* f = std::fopen(ScratchFile().c_str(), "wb");
  if (!f)
    return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

bool HasNulUnit(const uint8_t* data, size_t size)
{
  for (size_t i = 0; i + 1 < size; i += 2)
    if (data[i] == 0 && data[i + 1] == 0)
      return true;
  return false;
}

template <class Ini>
void Walk(Ini& ini)
{
  for (int32_t s = 0; s < ini.GetSectionCount(); ++s) {
    auto* section = ini.GetSection(s);
    for (int32_t k = 0; k < section->GetKeyCount(); ++k) {
      auto* key = section->GetKey(k);
      (void)key->GetInt(-1);
      (void)key->GetDouble(-1.0);
    }
  }
}

template <class Ini, class Text>
void RoundTrip(const Ini& ini)
{
  Text once;
  ini.SaveToText(once);
  Ini again;
  again.LoadFromText(once);
  Text twice;
  again.SaveToText(twice);
  if (!once.Equals(twice))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 16) || !WriteScratch(data, size))
    return 0;
  {
    TIni ini(WindowsName().c_str());
    if (ini.Load() != 0)
      return 0;
    Walk(ini);
    if (std::find(data, data + size, 0) == data + size)
      RoundTrip<TIni, TString>(ini);
  }
  {
    const std::u16string path = win::ToWindowsPath(ScratchFile());
    TwIni ini;
    if (ini.Load(path.c_str()) != 0)
      return 0;
    Walk(ini);
    if (!HasNulUnit(data, size))
      RoundTrip<TwIni, TwString>(ini);
  }
  return 0;
}
