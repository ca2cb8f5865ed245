// The trace window: an MDI child that shows up to eight traces of one
// document in a trace box, with the view texts under it and the numbers of
// the current trace in its status bar; while it is active it feeds the
// docked trace list and overview.
#pragma once

#include <memory>

#include <vcl.h>

#include "Opentraces/TChildActionTarget.h"
#include "Opentraces/TOpenTraces.h"
#include "TRefBox.h"
#include "TRefDraw.h"
#include "TRefEventInfoDraw.h"

class TRef;
class TRefList;
class TfrmRefListContainer;
class TBalloonTip;
class TTemperatureController;
class TEventMarkersPageHandler;
class TTraceInfoPageHandler;
class TMode2MarkersPageHandler;
class TModeORLPageHandler;
class TAnalysisPageHandler;
class TfrmAVR;
class TTraceWindowHost;

class TString;
// A narrow copy of a trace model's text.
AnsiString ToAnsiString(const TString& text);

class TfrmChild : public TForm, public TChildActionTarget, public TShownTraceWindow {
public:
  // Without a host the window shows its traces on its own: no shared
  // traces, no event table, default settings.
  TfrmChild(TComponent* AOwner, TRefRegime regime, TTraceWindowHost* host = nullptr);
  ~TfrmChild() override;

  // Construction, traces, activation and closing.
  void AddRef(TRef* trace, bool append);
  void UpdateRefBoxRanges(bool repositionMarkers);
  void UpdateRefListView(bool unused = false);
  void ApplyRefListRanges();
  void ShowTraceInfo();
  void MarkModified() override;
  double LevelToView(double value) const;
  void RebuildEventMarks(bool refreshTable);
  void PlaceMaxTemperatureTip();
  void FormActivate(TObject* Sender);
  void FormDeactivate(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  // The window's traces written under their names (own traces only); true
  // and no longer modified when every one was written. With ask, an issue-1
  // trace file may be updated to the current format first.
  bool Save(bool ask = true);
  // The save dialog, then by the chosen extension the trace files, a PDF
  // report, a comma-separated table or a text dump; false when the dialog
  // was cancelled or the file was not written.
  bool SaveAs();
  // The thermo measurement's automatic save under the automation's next
  // name ("_T" added for a temperature trace).
  void SaveAutomationTrace(const vcl::UnicodeString& automationName);
  // The report settings of the user's preferences, as narrow texts.
  AnsiString GetReportResourceDll() const;
  AnsiString GetReportFontsFile() const;

  // Trace-box handlers.
  void RefBoxApproxLineNeedData(TApproxLine* line);
  int RefBoxClipLine(TApproxLine* line, TRect clip);
  void RefBoxMarkerPositionChanged(TMarker* marker, long position);
  void RefBoxViewAreaChanged(long XBorderMin, long XBorderMax, long XValueMin, long XValueMax, long YBorderMin,
                             long YBorderMax, long YValueMin, long YValueMax);
  int RefBoxNeedValueForPosition(long position);
  void RefBoxPaint(TObject* Sender);
  void RefBoxEventMarkSelected(int mark, bool& CanDraw);

  // Strings, colours, preferences, trace operations, temperature monitor.
  void LoadLanguageStrings();
  void RefreshView(bool withRegime);
  void ApplyColors();
  void ApplyPreferences();
  int GetRefCount() const;
  void DeleteRef(int index);
  void HideRef(int index);
  void ShowRef(int index);
  void ShowRefProperties(int index);
  void SetRefListContainer(TfrmRefListContainer* container) { FRefListContainer = container; }
  void RefBoxZoom(TObject* Sender);
  void RefBoxScrolled(TObject* Sender);
  void InitTemperatureMonitor();
  void ShowTemperatureExcess();
  void UpdateMaxTemperatureTip();
  void ShowExcessFrame();
  bool IsTemperatureMode() const { return FTemperatureMode == 1; }
  // The window shows temperature traces, whatever its first trace holds.
  void SetTemperatureMode()
  {
    FTemperatureMode = 1;
    ApplyPreferences();
  }
  bool HasTemperatureExcess();
  void ReloadTemperatureThresholds();
  void FormResize(TObject* Sender);
  // The view texts under the box keep their width in a narrow window.
  void FitViewTexts();
  // The names panel beside them, as designed.
  static constexpr int NamesPanelWidth = 302;

  // Commands forwarded by the main window, told apart by the tag.
  void ChildActionExecute(TBasicAction* action) override;
  void ChildActionUpdate(TBasicAction* action) override;
  void ExecuteZoom(int tag);
  // The window carries out the command of this tag.
  static bool HasCommand(int tag);
  // Event selection, marks, the event table.
  void SelectEvent(int index, bool moveMarkers) override;
  void InsertMark();
  void DeleteMarks();
  void RefreshEvents();
  void RefBoxMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // Trace buffer, templates and embedded traces.
  void PasteRef();
  void DeleteCurrentRef();
  void ApplyTemplate(TRef* templateRef);
  void SelectListedRef();
  void SeparateEmbeddedTrace(bool deleteItem);
  void DeleteEmbeddedTrace();
  // The ribbon pages of the current trace.
  void SetEventMarkersPage(TEventMarkersPageHandler* page) { FEventMarkersPage = page; }
  void SetTraceInfoPage(TTraceInfoPageHandler* page) { FTraceInfoPage = page; }
  void SetMode2MarkersPage(TMode2MarkersPageHandler* page) { FMode2MarkersPage = page; }
  void SetModeORLPage(TModeORLPageHandler* page) { FModeORLPage = page; }
  void SetAnalysisPage(TAnalysisPageHandler* page) { FAnalysisPage = page; }
  void BindEventMarkersPage();
  void BindTraceInfoPage();
  void BindMode2MarkersPage();
  void BindModeORLPage();
  void BindAnalysisPage();
  void BindPages();
  TfrmAVR* StatisticsWindow() const { return FStatisticsWindow; }
  int ApproxMode() const { return FApproxMode; }

  TRefList* RefList() const { return FRefList.get(); }
  TOpenTraces* OpenTraces() const;
  TRef* CurrentRef() const;
  bool IsModified() const { return FModified; }
  void SetModified(bool modified) { FModified = modified; }
  bool GradientBackground() const { return FGradientBackground; }
  TTemperatureController* TemperatureController() const override { return FTemperatureController.get(); }
  TBalloonTip* MaxTemperatureTip() const { return FMaxTemperatureTip; }
  int PointCount(const TRef* trace) const;

  TRefBox* RefBox;
  TPanel* panBottom;
  TLabel* lblViewAreaX;
  TLabel* lblViewAreaY;
  TPanel* panLblsName;
  TLabel* lblTemplate;
  TLabel* lblBuffer;
  TLabel* lblTemplateT;
  TPanel* panLbls;
  TLabel* lblRefTemplateName;
  TLabel* lblRefBufferName;
  TLabel* lblRefTemplateTName;
  TStatusBar* StatusBar;

private:
  friend struct TChildCommands;
  bool SavePdfReport(const vcl::UnicodeString& chosen);
  bool SaveCsvTable(const vcl::UnicodeString& chosen);
  bool SaveTextDump(const vcl::UnicodeString& chosen);
  void CreateControls();
  void SetZoomLimits(const TRef* trace, bool fallback);
  bool IsActiveChild() const;
  // The open traces' event table shows trace (null: none) of this window.
  void ShowInEventTable(TRef* trace);
  // The event selected in the event table (an index into the shown
  // trace's events), -1 without one.
  int SelectedTableEvent() const;
  bool AnyTraceMeasured() const;
  void UpdateStoreLabel(TLabel* label, const TRef* store);
  void FaultQuery(bool alwaysShow);
  void ShowStatistics();
  void FilterCurrent(int tag);
  // New data for the approximation lines of the box's regime.
  void RefreshApproxLines(bool withLength);
  long DistancePosition(const TRef* trace, double time) const;
  double PositionTime(const TRef* trace, long position) const;

  TTraceWindowHost* FHost = nullptr;
  TRefDraw FTraceDraw;
  TRefEventInfoDraw FEventInfoDraw;
  std::unique_ptr<TRefList> FRefList;
  bool FModified = false;
  int FTemperatureMode = 0;
  bool FActivating = false;
  bool FSelectingEvent = false;
  int FApproxMode = 0;
  AnsiString FDivText;
  TfrmRefListContainer* FRefListContainer = nullptr;
  TBalloonTip* FMaxTemperatureTip = nullptr;  // owned by the trace box
  std::unique_ptr<TTemperatureController> FTemperatureController;
  bool FGradientBackground = false;
  int FTipPixelX = 0;
  int FTipPixelY = 0;
  TEventMarkersPageHandler* FEventMarkersPage = nullptr;
  TTraceInfoPageHandler* FTraceInfoPage = nullptr;
  TMode2MarkersPageHandler* FMode2MarkersPage = nullptr;
  TModeORLPageHandler* FModeORLPage = nullptr;
  TAnalysisPageHandler* FAnalysisPage = nullptr;
  TfrmAVR* FStatisticsWindow = nullptr;  // owned by the window
};
