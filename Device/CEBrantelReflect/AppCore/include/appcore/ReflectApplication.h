// The application object as the core's screens reach it: the program's
// version, folder and language libraries, the identity the about box shows
// and the change of language. The program's one application object (app/)
// is one.
#pragma once

#include <afxwin.h>

#include <string>
#include <vector>

#include "appcore/CEMorvikReflectConfig.h"

class CReflectApplication : public CWinApp {
public:
  static constexpr const char16_t* kVersionText = u"1.3.1813.3020";

  CReflectApplication();
  ~CReflectApplication() override;

  virtual CString GetIdentityText() const = 0;
  virtual void SetLanguage(const LanguageSettings& settings) = 0;

  // The folder of the running program, with its separator.
  static CString GetAppPath();
  // The file names of the UI libraries ("uistrings_*.dll") in the program
  // folder.
  static std::vector<std::string> GetLanguageLibraries();
};

// The application object; fatal when there is none.
CReflectApplication& GetReflectApp();
