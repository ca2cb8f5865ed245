// The main window of the desktop program: an MDI frame with the ribbon,
// status bar and docks; it owns the process-wide objects, takes its own and
// forwarded command lines, and closes in a fixed order.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Opentraces/TViewColors.h"
#include "Sd_otdr/TInstrumentLinkFlags.h"
#include "Sd_prefs/TRefPreferences.h"
#include "Sd_reportwizard/TRwDocumentItem.h"
#include "TCommandLineHandler.h"
#include "cloud/TRwTraceData.h"
#include "vcl/ActnList.h"
#include "vcl/ActnMan.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/ImgList.h"
#include "vcl/Ribbon.h"
#include "vcl/StdCtrls.h"

class TOTDR;
class TOpenTraces;
class TMainTraceWindowHost;
class TMeasure;
class TfrmConnection;
class TMainMeasureHost;
class TMeasPrmSetup;
class TPowerMeasure;
class TfrmPowerMeas;
class TfrmProgress;
class TQProgressBar;
class TSorData;
class TSpreadsheetExport;
namespace lumivex {
class TArrayParameters;
}
class TRef;
class TRefBox;
class TfrmChild;
class TfrmCloseConfirm;
class TfrmRefListContainer;
class TModuleFiles;
class TAlertPlayer;
class TThermoMeasAutomation;
class TFileOpenDlgAllWinOS;
class TFileSaveDlgAllWinOS;
class TTH;
class TChildActionTarget;
class TMDIRibbonSystemButtonGroup;
class TOverviewPopupMenu;
struct RibbonItemDef;
struct TTracePages;

class TfrmMain : public vcl::TForm {
public:
  explicit TfrmMain(vcl::TComponent* AOwner);
  ~TfrmMain() override;

  // Tab indexes of the ribbon.
  enum {
    tabEventMarkers,
    tabTwoMarkers,
    tabOrl,
    tabAnalysis,
    tabTrace,
    tabCompare,
    tabView,
    tabMeasurement,
    tabSettings,
    tabBatch,
    tabCount
  };

  void HandleCommandLine(const char16_t* commandLine);
  void SetTitle(const vcl::UnicodeString& fileName);
  void ResetActiveControl();
  void EnableActiveRefBox(bool on);
  void EnableTraceControls(bool enable);
  void LoadLanguage();
  void AlignRibbonGroupControls();
  void RegimeChanged(int regime);
  void UpdateRibbon();
  bool IsClosing() const { return closing_; }
  int GetLastRegime() const { return lastRegime_; }
  bool IsEventMarkersPageActive() const { return ribbon_->TabIndex() == tabEventMarkers; }

  vcl::TCustomAction* FindAction(const char* name) const;
  vcl::TRibbon* Ribbon() const { return ribbon_; }
  vcl::TActionList* Actions() const { return actionList_; }
  vcl::TActionManager* RibbonActionManager() const { return ribbonActions_; }
  vcl::TStatusBar* StatusBar() const { return statusBar_; }
  // The measurement's bar over the status bar's third panel.
  TQProgressBar* StatusProgressBar() const { return statusProgress_; }
  // The measuring picture over the status bar's second panel, shown with
  // the bar.
  vcl::TImage* StatusImage() const { return statusImage_; }
  // The form's image list; image 37 is the measuring picture.
  static constexpr int MeasuringImageIndex = 37;
  vcl::TImageList* ImageList = nullptr;
  TRefPreferences& Preferences() { return prefs_; }
  TViewColors& ViewColors() { return colors_; }
  const TCommandLineState& CommandLineState() const { return cmdState_; }
  // Opening traces into trace windows.
  void OpenTraceFile(const vcl::UnicodeString& name, int notFromFile = 0);
  void OpenPdfFile(const vcl::UnicodeString& name);
  void OpenModuleFile(const vcl::UnicodeString& name);
  TfrmChild* CreateChild(const vcl::UnicodeString& name);
  bool FileOpenDialog();
  void FileCreate();
  void UpdateRecentItems();
  vcl::UnicodeString ShortenRecentCaption(const vcl::UnicodeString& caption);
  void BrantelRibbonRecentItemClick(vcl::TObject* Sender, const vcl::UnicodeString& FileName, int Index);
  // The open dialog's preview of a report: its first trace.
  bool LoadPdfPreviewTrace(const vcl::UnicodeString& fileName, TRef* preview);
  // The trace list's hooks and commands.
  void SelectRefFromList(vcl::TObject* Sender);
  TRefBox* GetActiveRefBox();
  TfrmChild* ActiveChild();
  int TraceWindowCount();
  TfrmCloseConfirm* CloseConfirm() const { return closeConfirm_; }
  TfrmRefListContainer* RefListContainer() const { return refListContainer_; }
  TModuleFiles* Files() const { return files_.get(); }
  TFileOpenDlgAllWinOS* OpenDialog() const { return openDialog_.get(); }
  TFileSaveDlgAllWinOS* SaveDialog() const { return saveDialog_.get(); }
  TAlertPlayer* GetAlertPlayer() const { return alertPlayer_.get(); }
  // The place of the next trace of a multi-wavelength measurement.
  int WavelengthStepIndex() const { return wavelengthStep_; }

  // Measurement and device commands of the "Measurement" page.
  void MeasProxy(vcl::TObject* Sender);
  void MeasStart(vcl::TObject* Sender);
  void MeasStartUpdate(vcl::TObject* Sender);
  void MeasStopUpdate(vcl::TObject* Sender);
  void MeasProxyUpdate(vcl::TObject* Sender);
  void MeasStop(vcl::TObject* Sender);
  void MeasStopQuick(vcl::TObject* Sender);
  // True when a further laser's measurement was started.
  bool MeasureNextWavelength(bool temperaturePlus);
  void CreateDevice();
  bool ConnectDevice();
  void ConnectToDevice(vcl::TObject* Sender);
  void actConnectToDeviceUpdate(vcl::TObject* Sender);
  void SetupPort(vcl::TObject* Sender);
  void StopMeasurementQuick();
  void StartPowerMeasure();
  void StopPowerMeasure();
  void actPowerFrmExecute(vcl::TObject* Sender);
  void CreateMeasPrmPage();
  void FreeMeasPrmPage();
  void ReloadMeasPrmPage();
  void ApplyMeasPrmPage();
  void MeasPrmPageDisplay(vcl::TObject*) {}
  bool IsConnected() const { return linkFlags_.Connected.load(std::memory_order_acquire); }
  bool IsMeasuring() const { return linkFlags_.Measuring.load(std::memory_order_acquire); }
  void SetMeasuring(bool on) { linkFlags_.Measuring.store(on, std::memory_order_release); }
  bool StopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
  TInstrumentLinkFlags& LinkFlags() { return linkFlags_; }
  TMeasPrmSetup* MeasPrmPage() const { return measPrmPage_.get(); }
  lumivex::TArrayParameters* MeasSettings() const { return measSettings_.get(); }
  TfrmChild* MeasuringWindow() const { return measuringWindow_; }
  TfrmChild* TemperatureWindow() const { return temperatureWindow_; }
  TfrmProgress* ProgressWindow() const { return progressWindow_.get(); }
  TfrmPowerMeas* PowerWindow() const { return powerWindow_.get(); }
  bool PowerPolling() const { return powerThread_ != nullptr; }
  TTH* AnalysisThresholds() const { return thresholds_.get(); }
  int MeasurementCounter() const { return measCounter_; }
  // Waits until the last measurement thread has ended, serving its
  // synchronised calls meanwhile.
  void WaitForMeasurement();
  // Some measurement thread has not ended yet.
  bool MeasurementRunning() const;
  // Shows the connection window over the instrument whose connection runs;
  // its modal result. Tests replace it.
  std::function<int(TfrmConnection& window)> RunConnectionWindow;
  // Runs on a measurement's thread each time the thread reports that it
  // measures or has stopped, before the report; tests hold the thread back.
  std::function<void(bool measuring)> OnMeasuringReport;
  // A trace window that closes is no longer a measurement's target.
  void ForgetChild(TfrmChild* child);
  bool IsChildOpen(const TfrmChild* child);
  bool SpreadsheetExportAllowed() const { return excelAllowed_; }
  bool AutoRunMark() const { return cmdState_.AutoRunMark; }

  // Temperature commands.
  // The thresholds as the [THRESHOLDS] keys of Thermo.ini give them.
  void ReadThermoThresholds();
  void actModeThermoThresholdExecute(vcl::TObject* Sender);
  void actShowMaxTemperatureTipExecute(vcl::TObject* Sender);
  void actThermoAutoFilterExecute(vcl::TObject* Sender);
  // "Create Series": a temperature trace window from the traces of a
  // window (the automation's trace window when there is no sender).
  void ThermoSensorTrace(vcl::TObject* Sender);
  // A measured trace that embeds its anti-Stokes trace turned into its
  // temperature trace in place; 1 done, 0 not applicable.
  int GetThermoSensorTrace(TSorData* trace, TSorData* reference);
  void actCmpTStatExecute(vcl::TObject* Sender);
  void actMeasThermoAutomationExecute(vcl::TObject* Sender);
  // The automation's step after a measurement of a series.
  void ThermoMeasurementDone();
  TThermoMeasAutomation* ThermoAutomation() const { return thermoAutomation_.get(); }
  // name with its number suffix removed and "_thermo" before the extension.
  static vcl::UnicodeString ThermoTraceName(const vcl::UnicodeString& name);
  // Shows the temperature statistics and automation dialogs; tests
  // replace it.
  std::function<int(vcl::TForm& dialog)> RunThermoDialog;

  TChildActionTarget* ActiveChildTarget();
  TOTDR* Instrument() const { return instrument_.get(); }
  // Opens a template trace of the temperature series (and its linked
  // traces, without asking); null when the trace did not load.
  TfrmChild* OpenTemplateFile(const vcl::UnicodeString& name);
  // Where the template traces of the temperature series go, by their
  // nominal wavelength (1550 the first, 1625 the second).
  std::function<void(int slot, const TRef* trace)> OnTemplateLoaded;

  // The settings and view pages, the zoom factors, the event filter.
  void ShowPreferencesPage();
  void ApplyPreferencesPage();
  void ShowViewPage();
  void ApplyViewPage();
  void SavePreferences(vcl::TObject* Sender);
  void SaveZoomFactors(vcl::TObject* Sender);
  void actZoomXSelectExecute(vcl::TObject* Sender);
  void actZoomXSelectUpdate(vcl::TObject* Sender);
  void actZoomYSelectExecute(vcl::TObject* Sender);
  void actZoomYSelectUpdate(vcl::TObject* Sender);
  void actEventFilterExecute(vcl::TObject* Sender);
  void actEventFilterUpdate(vcl::TObject* Sender);
  void actShowRefListOverviewExecute(vcl::TObject* Sender);
  void actShowRefListOverviewUpdate(vcl::TObject* Sender);
  // Colours, window commands, help and about.
  void SetupColors(vcl::TObject* Sender);
  void Window(vcl::TObject* Sender);
  void HelpExecute(vcl::TObject* Sender);
  void HelpAbout(vcl::TObject* Sender);
  // The window menu under the ribbon's window-list button.
  void ShowOverviewMenu();
  void ActivateWindowFromMenu(vcl::TObject* Sender);
  TMDIRibbonSystemButtonGroup* MDIButtons() const { return mdiButtons_; }
  TOverviewPopupMenu* OverviewMenu() const { return overviewMenu_; }
  // Reports, printing and upload. The report settings are read from the
  // user's ini file, keyed by the language file.
  vcl::UnicodeString GetReportResourceDll();
  vcl::UnicodeString GetReportFontsFile();
  void GetOpenDocuments(TRwDocumentList& documents, int& activeIndex);
  void RunReportWizard(vcl::TObject* Sender);
  void PrintCurrentTrace(vcl::TObject* Sender);
  void actFileUploadExecute(vcl::TObject* Sender);
  void OpenUploadDialog(TfrmChild* child);
  void UploadAfterMeasurement(TfrmChild* child);
  // A trace also as a workbook through the spreadsheet program, called in
  // this order by a saving trace window and by the measurement thread.
  // Each calling thread has its own program and hand-over file, so a
  // measurement's export never quits the program under a window's save.
  void StartExcel();
  void ExportToExcel(TSorData* data, const vcl::UnicodeString& target);
  void StopExcel();
  // The one-entry list of a window's current trace (no trace when the
  // current index lies outside the list).
  static TRwTraceDataList CurrentTraceList(TfrmChild* child);

  // The open traces the trace windows and the event table share (the
  // trace stores among them), and what the windows reach of this one.
  TOpenTraces& OpenTraces() const { return *openTraces_; }
  TRef* TraceBuffer() const;
  TRef* TemplateRef() const;
  TRef* ThermoTemplate() const;
  TMainTraceWindowHost* WindowHost() const { return windowHost_.get(); }
  void CreateTracePages();
  void BindChildPages(TfrmChild* child);
  void ExecuteAttenuationMode();
  void ForgetChildPages(TfrmChild* child);
  void DestroyTracePages();
  vcl::TControl* ValueControl(const char* name) const;
  TTracePages* TracePages() const { return tracePages_.get(); }

  vcl::TPanel* DockPanelLeft = nullptr;
  vcl::TPanel* DockPanelRight = nullptr;
  vcl::TSplitter* Splitter1 = nullptr;
  vcl::TSplitter* Splitter2 = nullptr;
  vcl::TSplitter* RightPanelHorzSplitter = nullptr;
  vcl::TPanel* EventsTablePanel = nullptr;
  vcl::TTimer* FileOpenTimer = nullptr;
  vcl::TPrinterSetupDialog* dlgPrinterSetup = nullptr;
  vcl::TImageList* EventImageList = nullptr;
  vcl::TPopupMenu* pmnZoomXSelect = nullptr;
  vcl::TPopupMenu* pmnZoomYSelect = nullptr;
  // No other window asks about saving while the program closes.
  bool NoToAll = false;
  // A trace name was saved by Save As or the automation during this run:
  // the next Save As may propose the following number.
  bool NameSaved = false;
  // The [common] excel switch: saved traces also go to the spreadsheet.
  bool SpreadsheetExportEnabled() const { return excelAllowed_; }
  // The temperature thresholds drawn on temperature traces.
  std::array<double, 3> ThermoThresholds{-999.99, -999.99, -999.99};

protected:
  void WndProc(vcl::TMessage& Message) override;

private:
  // Construction steps.
  void CreateActions();
  void CreateRibbon();
  void CreateLayout();
  void CreateProcessObjects();
  void ReadProgramSettings();
  void BuildGroup(vcl::TRibbonGroup* group, const RibbonItemDef* items, int count);

  // Handlers.
  void FormActivate(vcl::TObject* Sender);
  void FormShow(vcl::TObject* Sender);
  void FormCloseQuery(vcl::TObject* Sender, bool& CanClose);
  void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
  // What FormClose frees, all but the module manager and the log.
  void ReleaseProcessObjects();
  // The module manager (which unloads the module libraries), then the log.
  void ReleaseModules();
  void FileOpenTimerTimer(vcl::TObject* Sender);
  void ShowHint(vcl::TObject* Sender);
  void BrantelRibbonTabChange(vcl::TObject* Sender, int NewIndex, int OldIndex, bool& AllowChange);
  void ChildActionProxyExecute(vcl::TObject* Sender);
  void ChildActionProxyUpdate(vcl::TObject* Sender);
  void FileExit(vcl::TObject* Sender);
  void FilePrintSetup(vcl::TObject* Sender);
  void OnAdvancedSetupShow(vcl::TObject* Sender);
  // The preferences dialog; on OK its preferences become the window's.
  void SetupPreferences(vcl::TObject* Sender);
  // The question about the file associations at the first activation.
  void AskFileAssociations();
  void WireMainCommands();
  void WireReportCommands();
  void ApplyPreferencesToWindows(bool withTemperatureTip);
  int ShowDialog(vcl::TForm* dialog);
  void BringChildToFront(vcl::TForm* child);
  // The factor stored and given to every trace box.
  void SetZoomFactor(bool horizontal, int factor);
  void WMCopyData(vcl::TMessage& Message);
  void WMDropFiles(vcl::TMessage& Message);
  void WMConnectDevice(vcl::TMessage& Message);
  void WMStartAveragedMeasurement(vcl::TMessage& Message);
  void WMBalloonClosed(vcl::TMessage& Message);
  void WMThermoAutomationStep(vcl::TMessage& Message);
  void WireMeasurementCommands();
  void WireTemperatureCommands();
  void ShowConnectionState(const vcl::UnicodeString& text);
  // The unit's laser n (0 or beyond the file: the first) into the settings
  // and the module's parameter file; the laser file's answer.
  int SelectLaser(int n);
  void ReapMeasurements();
  // The trace windows' objects and the commands that act on them.
  void CreateTraceWindowObjects();
  void WireTraceWindowActions();
  void CmpRefListUpDown(vcl::TObject* Sender);
  // The trace loaded by the file service, and what went wrong shown to the
  // user; true when it was loaded.
  bool LoadShowingProblems(TRef* trace);
  // Steps shared by the trace and template opens: the trace read, entered
  // into the recent files and shown in a new window.
  TfrmChild* OpenTraceWindow(const vcl::UnicodeString& fileName, int notFromFile, TRef*& opened,
                             vcl::UnicodeString& name);
  void OpenLinkedTraces(TfrmChild* child, TRef* opened, const vcl::UnicodeString& name, bool ask,
                        const std::function<void(const TRef*)>& loaded);
  void LoadPageStrings();
  void DeactivatePage(int index);
  void ActivatePage(int index);

  vcl::TActionList* actionList_ = nullptr;
  vcl::TActionManager* ribbonActions_ = nullptr;
  vcl::TRibbon* ribbon_ = nullptr;
  vcl::TStatusBar* statusBar_ = nullptr;
  TQProgressBar* statusProgress_ = nullptr;
  vcl::TImage* statusImage_ = nullptr;
  std::map<std::string, vcl::TCustomAction*> actions_;
  std::map<std::string, vcl::TControl*> valueControls_;
  std::vector<vcl::TRibbonGroup*> groups_;
  std::vector<std::pair<vcl::TRibbonGroup*, int>> groupIds_;
  std::vector<vcl::TRibbonTabItem*> tabs_;

  TViewColors colors_;
  TRefPreferences prefs_;
  TCommandLineState cmdState_;
  TCommandLineTarget cmdTarget_;
  std::unique_ptr<TOpenTraces> openTraces_;
  std::unique_ptr<TMainTraceWindowHost> windowHost_;
  std::unique_ptr<TTH> thresholds_;
  std::unique_ptr<TOTDR> instrument_;
  std::unique_ptr<TFileOpenDlgAllWinOS> openDialog_;
  std::unique_ptr<TFileSaveDlgAllWinOS> saveDialog_;
  std::unique_ptr<TModuleFiles> files_;
  std::unique_ptr<TAlertPlayer> alertPlayer_;
  std::unique_ptr<TThermoMeasAutomation> thermoAutomation_;
  std::unique_ptr<TTracePages> tracePages_;
  TfrmCloseConfirm* closeConfirm_ = nullptr;
  TfrmRefListContainer* refListContainer_ = nullptr;
  TMDIRibbonSystemButtonGroup* mdiButtons_ = nullptr;
  TOverviewPopupMenu* overviewMenu_ = nullptr;

  bool firstActivationPending_ = false;
  bool firstActivationDone_ = false;
  bool closing_ = false;
  bool excelAllowed_ = false;
  bool inRegimeChange_ = false;
  int lastRegime_ = 0;
  vcl::UnicodeString measuredNameFormat_;

  TInstrumentLinkFlags linkFlags_;
  std::atomic<bool> stopRequested_{false};
  bool connecting_ = false;
  int wavelengthStep_ = 0;
  int measCounter_ = 0;
  TfrmChild* measuringWindow_ = nullptr;
  TfrmChild* temperatureWindow_ = nullptr;
  // The last measurement first; earlier ones wait here until they ended.
  std::vector<std::pair<std::unique_ptr<TMeasure>, std::unique_ptr<TMainMeasureHost>>> measurements_;
  std::unique_ptr<TPowerMeasure> powerThread_;
  std::unique_ptr<lumivex::TArrayParameters> measSettings_;
  std::unique_ptr<TMeasPrmSetup> measPrmPage_;
  std::unique_ptr<TfrmPowerMeas> powerWindow_;
  std::unique_ptr<TfrmProgress> progressWindow_;
  // The spreadsheet exports under way, one per thread; the lock guards
  // the map only, never a call into the spreadsheet program.
  std::mutex spreadsheetsLock_;
  std::map<std::thread::id, std::unique_ptr<TSpreadsheetExport>> spreadsheets_;
};
