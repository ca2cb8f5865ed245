// The about box: identity, software version, board and system revisions.
#pragma once

#include <afxwin.h>

#include "appcore/AppResources.h"

class CCEMorvikReflectConfig;

class CAboutDialog : public CDialog {
public:
  enum { IDD = IDD_ABOUT };

  // The settings say whether the instrument has a touch screen.
  explicit CAboutDialog(const CCEMorvikReflectConfig& config, CWnd* parent = nullptr);
  CString GetText() const { return text; }

protected:
  BOOL OnInitDialog() override;

private:
  const CCEMorvikReflectConfig& config;
  CString text;
  CFont font;
  int spare = 0;
};

// The board description for the registry's "Platform Type".
CString BoardDescription(const CString& platformType);
// The whole text of the box, line by line.
CString MakeAboutText(const CString& identity, const CString& versionCaption, const CString& platformType,
                      bool touchScreen, const CString& bspRevision, const CString& osRevision,
                      const CString& buildDate);
