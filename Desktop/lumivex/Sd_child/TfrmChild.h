// The trace window: an MDI child that shows up to eight traces of one
// document in a trace box, with the view texts under it and the numbers of
// the current trace in its status bar; while it is active it feeds the
// docked trace list and overview.
#pragma once

#include <memory>

#include <vcl.h>

#include "TRefBox.h"
#include "TRefDraw.h"
#include "TRefEventInfoDraw.h"

class TRef;
class TRefList;
class TfrmRefListContainer;
class TBalloonTip;
class TTemperatureController;

class TfrmChild : public TForm {
public:
  TfrmChild(TComponent* AOwner, TRefRegime regime);
  ~TfrmChild() override;

  // Construction, traces, activation and closing.
  void AddRef(TRef* trace, bool append);
  void UpdateRefBoxRanges(bool repositionMarkers);
  void UpdateRefListView(bool unused = false);
  void ApplyRefListRanges();
  void ShowTraceInfo();
  void MarkModified();
  double LevelToView(double value) const;
  void RebuildEventMarks(bool refreshTable);
  void PlaceMaxTemperatureTip();
  void FormActivate(TObject* Sender);
  void FormDeactivate(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  // The window's traces written under their names (own traces only); true
  // and no longer modified when every one was written.
  bool Save();
  // The save dialog, then the traces under the chosen name; false when the
  // dialog was cancelled or a trace was not written.
  bool SaveAs();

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
  bool HasTemperatureExcess();
  void ReloadTemperatureThresholds();
  void FormResize(TObject* Sender);

  TRefList* RefList() const { return FRefList.get(); }
  TRef* CurrentRef() const;
  bool IsModified() const { return FModified; }
  void SetModified(bool modified) { FModified = modified; }
  bool GradientBackground() const { return FGradientBackground; }
  TTemperatureController* TemperatureController() const { return FTemperatureController.get(); }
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
  void CreateControls();
  void SetZoomLimits(const TRef* trace, bool fallback);
  bool IsActiveChild() const;
  long DistancePosition(const TRef* trace, double time) const;
  double PositionTime(const TRef* trace, long position) const;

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
};
