/*
 * Builds narrow (code page 1251) Windows paths below the program's folder, adding a missing
 * backslash and turning each "/" of the relative part into "\".
 */
#include "ThermoIni.h"

#include "standin/path.h"
#include "win/codepage.h"

std::string ProgramFilePath(const char* relative)
{
  std::u16string w = win::ToWindowsPath(win::ProgramFolder());
  if (!w.empty() && w.back() != u'\\')
    w += u'\\';
  for (const char* c = relative; *c; ++c)
    w += *c == '/' ? u'\\' : static_cast<char16_t>(static_cast<unsigned char>(*c));
  return win::WideToMultiByte(1251, w);
}

std::string ThermoIniPath() { return ProgramFilePath("etc_gui/Thermo.ini"); }
