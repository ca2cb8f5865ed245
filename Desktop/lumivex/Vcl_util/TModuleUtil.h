// The program folders, the bound instrument for plug-ins and the plug-in
// menu entries (none: the program reads no plug-in folder).
#pragma once

#include <vector>

#include "vcl/UnicodeString.h"

class TOTDR;
class TRefPreferences;

class TModuleUtil {
public:
  explicit TModuleUtil(const vcl::UnicodeString& programFolder)
      : ProgramFolder(programFolder), GuiEtcFolder(programFolder + u"etc_gui\\")
  {}

  void Init(void* port, void* devInfo, TOTDR* instrument)
  {
    Port = port;
    DevInfo = devInfo;
    Instrument = instrument;
  }
  // Plug-in captions follow the language; there are no plug-in entries.
  void RefreshMenuCaptions() {}
  int PluginCount() const { return 0; }

  vcl::UnicodeString ProgramFolder;
  vcl::UnicodeString GuiEtcFolder;
  void* Port = nullptr;
  void* DevInfo = nullptr;
  TOTDR* Instrument = nullptr;
  TRefPreferences* Preferences = nullptr;
};
