// The start screen: the maker's picture, the device identity and the main
// menu. It steps aside while the document holds traces and comes back when
// the last one is closed.
#pragma once

#include <string>

#include "appcore/AppResources.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/ReflectDialog.h"
#include "devui/ResizeablePictureCtrl.h"

class CInitScreenDialog : public CReflectDialog, public CDocumentObserver {
  DECLARE_DYNAMIC(CInitScreenDialog)
public:
  enum { IDD = IDD_INIT_SCREEN };
  static constexpr COLORREF kIdentityColour = RGB(246, 143, 41);

  // Fatal without a trace view ("this->traceViewDialog").
  CInitScreenDialog(CCEMorvikReflectDoc& document, CWnd* traceViewDialog);
  ~CInitScreenDialog() override;

  // The identity line from the device type and the engine's identity text.
  void ShowDeviceInfo();
  CString GetIdentityText() const { return identityText; }
  // The main menu (and its fast menu) shown over the screen or hidden.
  void ShowMainMenu(bool show);
  void OnDocumentChanged(CCEMorvikReflectDoc& document, int32_t change) override;

protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override {}
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnSetFocus(CWnd* pOldWnd);
  LRESULT OnMeasurementError(WPARAM, LPARAM);
  void OnClose();
  DECLARE_MESSAGE_MAP()

private:
  CWnd* traceViewDialog;
  CString identityText;
  CFont identityFont;
  CBrush whiteBrush;
  CResizeablePictureCtrl picture;
  bool enterPosted = false;
};

struct DeviceIdentity {
  CString identityText;
  // Empty when the engine's text did not have four fields.
  CString deviceName;
};
// The identity line and the device name from the device type and the
// engine's "a+b+c+d" identity text.
DeviceIdentity MakeDeviceIdentity(const CString& deviceType, const std::string& engineText);
