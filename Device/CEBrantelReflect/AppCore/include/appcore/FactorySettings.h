// The start-up settings a lost or damaged instrument hive no longer holds.
// The program cannot start without its language library, report fonts and
// link library; when one of them is missing, every missing one gets the
// value the instrument leaves the factory with, so that the program starts
// and tells the user once.
#pragma once

#include <string>
#include <vector>

#include "mfc/CString.h"

class CAppConfig;

class CFactorySettings {
public:
  // appPath: the program folder with its closing separator; libraries: the
  // language libraries found there.
  CFactorySettings(CString appPath, std::vector<std::string> libraries);

  // Writes the factory value of each missing start-up setting when one of
  // them is missing (the settings key is made when absent); true when any
  // was written.
  bool FillMissing(CAppConfig& store) const;

private:
  CString LanguageLibrary() const;

  CString appPath_;
  std::vector<std::string> libraries_;
};
