// The instrument's main screen: the traces of the document in the trace
// plot, with the scroll bars, the events table, the markers info bar and the
// measurement status bar around it. It owns the soft keys of the main screen,
// routes the hardware keys to the plot by plot mode, takes the measurement
// worker's messages and the live-fibre level, and observes the document,
// the configuration and the pass/fail sets.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "appcore/AppResources.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/PassFailThresholdsContainer.h"
#include "appcore/ReflectDialog.h"
#include "devui/ProcessingDialog.h"
#include "traceview/EventCommands.h"
#include "traceview/EventEditingView.h"
#include "traceview/MoveEventPlot.h"
#include "traceview/TracePlotHost.h"
#include "traceview/TraceViewRules.h"

// Puts the plot and its surrounding windows together behind several interfaces, so that each
// collaborator sees only the part of the screen it needs. Hardware keys, soft keys, scroll bars
// and worker messages enter here, and the plot calls back through CTracePlotHost for panels, key
// states and hints. The move-event dialog reaches the plot through CMoveEventPlot, and the event
// commands work through CEventEditingView. The windows around the plot must exist before it and
// outlive it, since it keeps plain pointers to them.
class CEventsTable;
class CMarkersInfoBar;
class CMeasStatusBar;
class CMoveEventDialog;
class CPopModeDialog;
class CPrevDialog;
class CStilysMenuDlg;
class CTracePlotCtrl;
class GFBDetectMessage;
class TMeasure;
class TSorData;
class CMenuKey;

// The window class has to stay the first base: MFC message maps and handler casts expect the CWnd
// part at the start of the object. The interfaces may follow in any order.
class CTraceViewDialog : public CReflectDialog,
                         public CDocumentObserver,
                         public CConfigObserver,
                         public CPassFailThresholdsContainerObserver,
                         public CMeasurementView,
                         public CTracePlotHost,
                         public CMoveEventPlot,
                         public CEventEditingView {
  DECLARE_DYNAMIC(CTraceViewDialog)
public:
  enum { IDD = IDD_TRACE_VIEW };
  static constexpr UINT_PTR kPopupTimer = 707;
  // The plot uses 708 for its own speed-up timer as well. The two do not collide because timer ids
  // belong to the window that sets them, but within this dialog the three ids must differ.
  static constexpr UINT_PTR kSpaceHoldTimer = 708;
  static constexpr UINT_PTR kReinitTimer = 709;
  static constexpr UINT kPopupPeriod = 2000;
  static constexpr UINT kSpaceHoldPeriod = 2000;
  static constexpr UINT kReinitPeriod = 500;
  // Private message numbers must be distinct within this window and stay clear of WM_USER + 0 to +
  // 2, which the dialog manager uses for its DM_ messages.
  static constexpr UINT kTableSelectionMessage = WM_USER + 38;
  static constexpr UINT kLiveFibreReadingMessage = WM_USER + 24;
  // From the measurement worker: save the measured traces now.
  static constexpr UINT kAutoSaveMessage = WM_USER + 45;
  // From the measurement worker: the plot's visible distance window.
  static constexpr UINT kVisibleWindowMessage = WM_USER + 46;

  // The plot is given the document by reference, so the document must outlive this dialog.
  explicit CTraceViewDialog(CCEMorvikReflectDoc& document);
  // Has to be defined where the types held by unique_ptr are complete; here they are mostly
  // forward declarations, which is not enough to delete them.
  ~CTraceViewDialog() override;

  bool IsMainTraceView() const override { return true; }

  // Soft keys.
  MenuKeys CreateMenuKeys() override;
  void ShowMainKeys();
  void ShowTableKeys();
  void OnSoftKey(UINT command);

  // Hardware keys.
  BOOL OnEnterKey() override;
  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnSpaceKey() override;
  BOOL OnEscapeKey() override;
  BOOL OnKeyUp(UINT key) override;

  // Operations of the plot, the document and the menu.
  void ShowEventsTable(bool show) override;
  bool IsEventsTableShown() override;
  void ShowMeasStatusBar(bool show);
  void ArrangeChildren();
  void SetRegimeKeyState(bool pressed) override;
  void UpdateModeKeys() override;
  void SetTableKeysState(bool pressed) override;
  void ClearTableKeysState() override;
  void SetNextTraceKeyState(bool pressed) override;
  void ApplyBackgroundSetting() override;
  void ShowScrollHint() override;
  void ShowZoomHint() override;
  void ShowZoomKeysHint() override;
  void SetHidePassedEvents(bool hide);
  void ShowNextTrace();
  void ApplyTraceChanges(uint32_t mask);
  void ShowTraceList();
  // 1 when the level counts as light on the fibre (strictly above the
  // detector's threshold).
  LRESULT OnLiveFibreLevel(double level);
  // The comparison is strict: a level exactly equal to this value does not count as light.
  double GetLiveFibreThreshold() const;

  // CTracePlotHost.
  CWnd* GetHostWindow() override { return this; }
  bool IsMoveEventDialogShown() override;
  void FocusMoveEventDialog() override;
  // The array size in the signature is not checked by the compiler; the caller must supply five
  // values in marker order 0 to 4. They are in km, while plot positions count 0.00001 km: position
  // 1234567 corresponds to 12.34567.
  void MoveEventDialogRefreshDistance(const double distances[5]) override;
  void MoveEventDialogShowActiveMarker(int marker) override;
  void SetMarkersActivityText(const CString& text) override;
  void ShowStylusMenu(bool show) override;
  CSize GetStylusMenuSize() override;

  // CMoveEventPlot.
  int OnArrowLeft() override;
  int OnArrowUp() override;
  int OnArrowRight() override;
  int OnArrowDown() override;
  int GetArrowRegime() const override;
  void SelectMoveDialogMarker(int marker) override;
  // On the plot, the function of this name is a wrapper for SetRegime, so there it changes the
  // regime rather than just the bar's text.
  void UpdateMarkersInfoBar(int regime) override;
  bool HasActiveMarker() const override;
  void MoveActiveMarkerTo(int32_t position) override;
  int32_t GetMarkerPosition(int marker) const override;
  void RefreshEventsPanel() override;
  CWnd* GetPlotWindow() override;

  // CEventEditingView.
  CTracePlotCtrl* FindTracePlot() override { return tracePlotCtrl.get(); }
  CEventsTable* FindEventsPanel() override { return eventsTable.get(); }
  CMoveEventDialog* FindMoveEventDialog() override { return m_moveEvDlg.get(); }
  void EnableEventMoveLockedKeys(bool enable) override;
  void RefillEventsPanel() override;

  // Observers.
  void OnDocumentChanged(CCEMorvikReflectDoc& document, int32_t change) override;
  // Unlike a document change, this arrives without a code saying what changed; the handler has
  // just the whole configuration to go by.
  void OnConfigChanged(CCEMorvikReflectConfig& config) override;
  void OnThresholdsChanged(PassFailThresholdsContainer& container) override;

  // CMeasurementView.
  void GetVisibleDistanceWindow(int32_t& left, int32_t& right) override;
  void SaveView() override;
  void AutoSaveMeasuredTraces() override;
  LRESULT OnAutoSave(WPARAM, LPARAM);
  // The left edge travels in an unsigned WPARAM, so a negative distance comes out right only after
  // a cast back to a signed 32-bit value.
  LRESULT OnVisibleWindow(WPARAM left, LPARAM right);

  CTracePlotCtrl& GetPlot() const;
  // These accessors dereference their pointer without a check, so the child windows must already
  // exist when they are called.
  CEventsTable& GetEventsTable() const { return *eventsTable; }
  CMeasStatusBar& GetMeasStatusBar() const { return *m_MeasStatusBar; }
  CMoveEventDialog& GetMoveEventDialog() const { return *m_moveEvDlg; }
  CPrevDialog& GetPreview() const { return *m_PrevDlg; }
  GFBDetectMessage& GetFbDetectMessage() const { return *FBDetectMessage; }
  bool IsFirstResultPending() const { return firstResultPending; }
  bool IsSpaceHeld() const { return spaceHeld; }
  const CLiveModeRestart& GetLiveModeRestart() const { return liveModeRestart; }

  // The message handlers, public for the tests that drive them alone.
  LRESULT OnMeasurementStarted(WPARAM wParam, LPARAM lParam);
  LRESULT OnMeasurementError(WPARAM wParam, LPARAM lParam);
  LRESULT OnMeasurementStepState(WPARAM wParam, LPARAM lParam);
  LRESULT OnMeasurementFinished(WPARAM wParam, LPARAM lParam);
  LRESULT OnNewTrace(WPARAM wParam, LPARAM lParam);
  LRESULT OnTraceUpdate(WPARAM wParam, LPARAM lParam);
  LRESULT OnMeasurementCompleted(WPARAM wParam, LPARAM lParam);
  LRESULT OnAnalysisStarted(WPARAM wParam, LPARAM lParam);
  LRESULT OnLiveFibreQuestion(WPARAM wParam, LPARAM lParam);
  LRESULT OnLiveFibreReading(WPARAM wParam, LPARAM lParam);
  LRESULT OnTableSelection(WPARAM wParam, LPARAM lParam);
  void ReinitialiseAfterError();

protected:
  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnTimer(UINT_PTR nIDEvent);
  // Scroll bar controls notify their parent, so the messages arrive here and not at the plot,
  // which has handlers of the same signature. nPos carries 16 bits; a thumb position above 65535
  // has to be read from the bar itself.
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  // The default handling of WM_CLOSE in a dialog ends in OnCancel, which is empty here, so closing
  // needs this handler of its own.
  void OnClose();
  void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  // Empty because the CDialog versions of OnOK and OnCancel end the dialog; a stray IDOK or
  // IDCANCEL would otherwise close the main screen.
  void OnOK() override {}
  void OnCancel() override {}
  DECLARE_MESSAGE_MAP()

private:
  // The event commands over this view and the document.
  CEventCommands EventCommands();
  // The plot must be constructed after its collaborators: its constructor treats a missing one as
  // fatal, the stylus menu excepted.
  void CreateChildWindows();
  void CreateScrollBars();
  void ShowMarkerActivity();
  void KeepFocusOutOfThePopup();
  void EnterZoomMode();
  void RunRegimeMenu();
  void RunOtherFunctionsMenu();
  void HideBoxes();
  void ClearMeasurementFlags();
  void HideShownTraces();
  bool HasVisibleTrace() const;
  // Callers must check the result for null.
  CMainMenuDialog* MenuOrNull();

  ProcessingDialogHolder startingBox;
  ProcessingDialogHolder analysisBox;
  std::unique_ptr<CEventsTable> eventsTable;
  std::unique_ptr<CMeasStatusBar> m_MeasStatusBar;
  std::unique_ptr<GFBDetectMessage> FBDetectMessage;
  std::unique_ptr<CMoveEventDialog> m_moveEvDlg;
  std::unique_ptr<CMarkersInfoBar> markersInfoPanel;
  std::unique_ptr<CPopModeDialog> markersActivityDialog;
  CScrollBar m_HScrollBar;
  CScrollBar m_VScrollBar;
  std::unique_ptr<CPrevDialog> m_PrevDlg;
  std::unique_ptr<CStilysMenuDlg> m_StilysMenuDlg;
  // Declared after the windows and scroll bars it points to, so it is destroyed before them.
  // Moving it up would leave the plot with dangling pointers during destruction.
  std::unique_ptr<CTracePlotCtrl> tracePlotCtrl;
  bool firstResultPending = false;
  bool spaceHeld = false;
  // SetTimer returns 0 on failure, so 0 can stand for no running timer in these three fields.
  UINT_PTR popupTimer = 0;
  UINT_PTR spaceHoldTimer = 0;
  UINT_PTR reinitTimer = 0;
  bool shownHidePassed = false;
  CString shownThresholdsName;
  // The key pointers start as null, so code that can run before the soft keys are made has to
  // allow for that.
  CMenuKey* regimeKey = nullptr;
  CMenuKey* nextTraceKey = nullptr;
  CMenuKey* tableKey = nullptr;
  CMenuKey* tracesKey = nullptr;
  CMenuKey* markerTraceKey = nullptr;
  CMenuKey* markerTableKey = nullptr;
  CMenuKey* otherKey = nullptr;
  CMenuKey* blankKey = nullptr;
  CLiveModeRestart liveModeRestart;
};
