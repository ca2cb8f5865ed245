// The small pop-up that lists the four analysis thresholds of a trace, one
// line each, and gives back the line the user picks. It knows nothing of
// the thresholds themselves.
#pragma once

#include <afxwin.h>

#include <array>

#include "appcore/TraceInfoResources.h"
#include "devui/KeyboardControlledDialog.h"

class CTHDialog : public CKeyboardControlledDialog {
public:
  enum { IDD = IDD_TH_LIST };

  CTHDialog(CWnd* parent, const CString& text1, const CString& text2, const CString& text3, const CString& text4);
  ~CTHDialog() override;

  // The chosen line (0 to 3) after IDOK.
  int GetResultIndex() const { return resultIndex; }
  CListBox& GetList() { return list; }

  BOOL OnSpaceKey() override;
  BOOL OnStylusDown(const MSG& msg) override;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

private:
  CListBox list;
  std::array<CString, 4> texts;
  CFont font;
  int resultIndex = -1;
};
