// What the instrument's demonstration programs (toolkit-demo,
// traceview-host) stand up before their dialog, as the reflectometer does:
// the language library as the resources, the settings key with the
// program's settings over it and one document, behind the application's
// accessors. The destructor undoes it in reverse.
#pragma once

#include <afxwin.h>

#include <optional>

#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "devui/AppConfig.h"

class PassFailThresholdsContainer;

class CDemoProgramStart {
public:
  CDemoProgramStart();
  ~CDemoProgramStart();
  CDemoProgramStart(const CDemoProgramStart&) = delete;
  CDemoProgramStart& operator=(const CDemoProgramStart&) = delete;

  // False when the language library is missing: the program ends at once.
  bool Ready() const { return language_ != nullptr; }
  CCEMorvikReflectConfig& Config() { return *config_; }
  CCEMorvikReflectDoc& Document() { return document_; }
  void SetPassFail(PassFailThresholdsContainer* passFail);

  // The dialog as the program's main window; its exit code 0 after IDOK,
  // else 2.
  static int RunMainDialog(CWinApp& app, CDialog& dialog);

private:
  HMODULE language_ = nullptr;
  std::optional<CAppConfig> store_;
  std::optional<CCEMorvikReflectConfig> config_;
  CCEMorvikReflectDoc document_;
};
