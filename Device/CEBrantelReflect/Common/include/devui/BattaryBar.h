// The status strip along the top of every full-screen dialog: battery
// symbol with level, percentage or charging plug, hint picture and text,
// clock, current file name, and an optional close cross that acts as Escape.
#pragma once

#include <afxext.h>
#include <afxwin.h>

#include "devui/BrantelLayouter.h"
#include "devui/StaticPictureButton.h"
#include "devui/TransparentBitmapButton.h"

class CBattaryBar : public CDialogBar {
  DECLARE_DYNAMIC(CBattaryBar)
public:
  static constexpr UINT_PTR kRefreshTimerId = 4567;
  static constexpr UINT kRefreshPeriodMs = 5000;

  CBattaryBar();
  ~CBattaryBar() override;

  // Before Create only.
  void DisableCloseButton() { closeButtonShown = false; }
  BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) override;
  // Bitmap 0 stands for the empty hint.
  void SetHint(UINT imageId, const CString& text);
  void SetFileName(const CString& text);
  void SetLeftSeparator(bool flag);
  bool HasLeftSeparator() const { return leftSeparator; }
  // Light on the fibre: a red mark under the battery symbol.
  void SetLiveFiberMark(bool flag) { liveFiberMark = flag; }
  bool HasLiveFiberMark() const { return liveFiberMark; }
  bool IsCloseButtonShown() const { return closeButtonShown; }
  void Refresh();

  // Window of a control, for the tests and the dialogs.
  CStatic& PercentsStatic() { return percentsStatic; }
  CStatic& ChargerIconStatic() { return chargerIconStatic; }
  CStatic& FileNameStatic() { return fileNameStatic; }
  CStatic& ClockStatic() { return clockStatic; }
  CStaticPictureButton& CloseButton() { return closeDlg; }

protected:
  void OnTimer(UINT_PTR nIDEvent);
  void OnPaint();
  void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  void OnCloseDlg();
  DECLARE_MESSAGE_MAP()

private:
  void AttachControls();
  void SetupLayout();
  void UpdateBatterySymbol();
  void DrawBatterySymbol(CDC& dc, int level, bool onAc, bool known);
  void UpdateClock();
  void RestartTimer();
  static CSize GetWindowSizeOf(const CWnd& control);

  bool closeButtonShown = true;
  bool leftSeparator = false;
  bool liveFiberMark = false;
  bool layoutInited = false;
  UINT_PTR timerId_ = 0;
  CDC memoryDc;
  CBitmap memoryBitmap;
  CBitmap chargerBitmap;
  CStatic chargerIconStatic;
  CStatic percentsStatic;
  CTransparentBitmapButton hintImage;
  CStatic hintStatic;
  CStatic clockStatic;
  CStatic fileNameStatic;
  CStaticPictureButton closeDlg;
  CFont textFont;
  CFont clockFont;
  BrantelLayouter layouter;
};
