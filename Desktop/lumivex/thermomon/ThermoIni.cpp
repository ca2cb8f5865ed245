#include "ThermoIni.h"

#include "win/codepage.h"
#include "win/path.h"

std::string ProgramFilePath(const char* relative)
{
  std::u16string w = win::ToWindowsPath(win::ProgramFolder());
  if (!w.empty() && w.back() != u'\\')
    w += u'\\';
  for (const char* c = relative; *c; ++c)
    w += *c == '/' ? u'\\' : static_cast<char16_t>(static_cast<unsigned char>(*c));
  const int n = WideCharToMultiByte(1251, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 1, '\0');
  if (n > 0)
    WideCharToMultiByte(1251, 0, w.c_str(), -1, out.data(), n, nullptr, nullptr);
  return out.c_str();
}

std::string ThermoIniPath() { return ProgramFilePath("etc_gui/Thermo.ini"); }
