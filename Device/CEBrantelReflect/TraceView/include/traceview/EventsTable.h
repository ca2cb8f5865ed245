// The panel under the trace plot that lists the active trace's events: one
// row per event with its type, distance, reflectance, loss, attenuation,
// running loss and a pass/fail colour, or the no-fibre message instead.
#pragma once

#include <afxext.h>
#include <afxwin.h>

#include "appcore/KeyEventRecord.h"
#include "devui/StaticPictureButton.h"
#include "traceview/EventsTableListCtrl.h"

class CCEMorvikReflectConfig;
class CEventsView;
class PassFailThresholdsContainer;
class TLenUnit;
class TSorData;

// Where an event stands for the pass/fail test.
enum EventPassMode { EventFirst = 0, EventInner = 1, EventEnd = 2 };

class CEventsTable : public CDialogBar {
  DECLARE_DYNAMIC(CEventsTable)
public:
  enum { IDD = 376 };
  static constexpr UINT kSelectionMessage = WM_USER + 38;
  static constexpr UINT kDescendantsMessage = WM_USER + 28;

  CEventsTable(TLenUnit* lenUnit, const PassFailThresholdsContainer* thresholdsContainer,
               const CCEMorvikReflectConfig* config);

  BOOL Init(CWnd* owner);
  void FillEvents(CEventsView& eventsView, const TSorData& data);
  void RefillEvents(CEventsView& eventsView, const TSorData& data);
  void ClearEvents();
  void ShowNoFiber();
  void HideNoFiber();
  void SelectEvent(int eventIndex);
  int GetEventsNum() const { return eventsTableListCtrl.GetItemCount(); }
  bool IsEventPassed(const KeyEventRecord& event, const TSorData& data, int mode, double loss) const;
  void Layout();

  CEventsTableListCtrl& List() { return eventsTableListCtrl; }
  CStatic& NoFiberStatic() { return noFiberStatic; }
  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint();
  void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnSize(UINT, int, int) {}
  DECLARE_MESSAGE_MAP()

private:
  CWnd* owner = nullptr;
  CFont messageFont;
  CStatic noFiberStatic;
  CStaticPictureButton closeEvTbl;
  CEventsTableListCtrl eventsTableListCtrl;
  const PassFailThresholdsContainer* thresholdsContainer;
  const CCEMorvikReflectConfig* config;
  TLenUnit* lenUnit;
};
