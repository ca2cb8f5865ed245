/*
 * Saves an ini object under another path and narrows wide text to bytes. The ini object's own file
 * name is put back whatever Save returns.
 */
#include "appcore/OpmIniFile.h"

#include <win/fileapi.h>
#include <windows.h>

#include <vector>

#include "utility/TIni.h"

int SaveIniReplacing(TIni& ini, const std::string& path)
{
  // TIni::Save itself writes beside the target and renames over it.
  const TString previous = ini.GetFileName();
  ini.SetFileName(path.c_str());
  const int saved = ini.Save();
  ini.SetFileName(previous.c_str());
  return saved;
}

std::string NarrowText(const CString& text)
{
  for (UINT page : {1251u, static_cast<UINT>(CP_ACP)}) {
    BOOL lost = FALSE;
    const int length =
        WideCharToMultiByte(page, 0, text.GetString(), -1, nullptr, 0, nullptr, page == CP_ACP ? nullptr : &lost);
    // Code page 1251 is accepted only without lost characters; the ANSI page takes no loss flag,
    // so substitutes pass there.
    if (length <= 0 || lost)
      continue;
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(page, 0, text.GetString(), -1, narrow.data(), length, nullptr, nullptr);
    // Drops the terminating zero that the length counted.
    narrow.resize(static_cast<size_t>(length - 1));
    return narrow;
  }
  return {};
}
