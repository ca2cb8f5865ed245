// The instrument's one document: the open traces, the flags of the
// measurement control, and the observers told of every change by code.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "appcore/KeyEventRecord.h"
#include "appcore/RefList.h"
#include "appcore/TMeasureInputs.h"

class CApplicationContext;
class CWnd;

class CCEMorvikReflectDoc;

enum DocumentChange : int32_t {
  DocChangeContents = 0,
  DocChangeActiveTrace = 5,
  DocChangeRedraw = 7,
  DocChangeEvents = 10,
  DocChangeTraceDeleted = 14,
  DocChangeNextTrace = 15,
  DocChangeTraceInfo = 16,
};

class CDocumentObserver {
public:
  CDocumentObserver() = default;
  CDocumentObserver(const CDocumentObserver&) = delete;
  CDocumentObserver& operator=(const CDocumentObserver&) = delete;
  virtual ~CDocumentObserver() = default;
  virtual void OnDocumentChanged(CCEMorvikReflectDoc& document, int32_t change) = 0;
};

class CCEMorvikReflectDoc {
public:
  // The context is the application's; it outlives the document.
  explicit CCEMorvikReflectDoc(CApplicationContext& context) : context_(context) {}
  CCEMorvikReflectDoc(const CCEMorvikReflectDoc&) = delete;
  CCEMorvikReflectDoc& operator=(const CCEMorvikReflectDoc&) = delete;
  virtual ~CCEMorvikReflectDoc() = default;

  // What the application hands down to the document and its screens.
  CApplicationContext& Context() const { return context_; }

  void AddObserver(CDocumentObserver* observer);
  // Removes every entry of the observer.
  void RemoveObserver(CDocumentObserver* observer);
  void NotifyObservers(int32_t change);

  // Group numbers for the run of the program: measured groups from 5001,
  // opened files from 10001. The two never meet: a measured number that
  // would reach the opened range moves on to a range of its own.
  static int32_t TakeMeasuredGroupNumber();
  static int32_t TakeOpenedGroupNumber();

  // Measurement control (UI thread): the measure command, the start through
  // the engine's auto setup, start-or-stop, and one stop request.
  void OnMeasureKey();
  void StartMeasurementAfterCheck();
  void StartMeasurement();
  void StopMeasurement();
  // Free space, no stop pending, instrument initialised.
  bool CheckStartConditions();
  // What the run about to start reads: the settings now, the auto mode, the
  // redraw flag and the trace count it reaches.
  TMeasureInputs MeasurementInputs();

  // Changes to the active trace's events (UI thread), each told as
  // DocChangeEvents; nothing while no trace is visible. The adds give the
  // new event's index or -1; the delete keeps the first event and the end.
  int AddEvent(const KeyEventRecord& record);
  // Placed by the events view's own search between fromKm and toKm.
  int AddCalculatedEvent(const KeyEventRecord& record, double fromKm, double toKm);
  bool DeleteEvent(int index);

  // Opening traces (UI thread): ".sor" traces with the rest of their group,
  // ".sor.pdf" reports with every trace they carry.
  static std::vector<CString> GetSupportedExtensions();
  static bool IsSupportedFile(const CString& path);
  bool OpenFile(const CString& path);
  // The file's trace for the file manager's preview; never touches the list.
  std::unique_ptr<CRef> LoadPreviewRef(const CString& path, bool& moreTraces);

  // Saving the active group (UI thread): as ".sor" files, as one report
  // (kind 0 full, 1 brief) with the traces inside, and, after a measurement,
  // by template. False when nothing, or not everything, was saved.
  bool SaveRefs(const CString& folder, const CString& initialName);
  bool SaveTraces(int32_t reportKind, const CString& folder, const CString& initialName);
  bool AutoSaveMeasuredTraces();
  // Writes one trace under its file name; on failure it tells the user and
  // the trace keeps the name it had.
  bool SaveRef(CRef& ref, const CString& fileName);

  struct TemplateFileName {
    bool accepted = false;
    bool typeByHand = false;
    CString name;
    CString folderPart;
  };
  TemplateFileName QueryTemplateFileName(CWnd* parent);

  bool measuring = false;
  // From the measure key until the worker says the run began (or refused
  // it): the screens take no keys meanwhile, for they would open beneath the
  // start's boxes and the run.
  bool startingRun = false;
  bool stopRequested = false;
  // Set by the measurement thread, read and cleared by the plot's paint.
  std::atomic<bool> redrawAll{true};
  bool autoMode = false;
  int32_t storedRegime = 1;  // two-point loss
  CRefList refsList;

private:
  bool OpenSorFile(const CString& path);
  bool OpenReportFile(const CString& path);
  // Room for one more trace: the oldest goes, after asking when it is unsaved.
  bool MakeRoomForTrace();
  bool IsSavedRef(const CRef& ref) const;
  bool CheckSaveConditions(const CString& folder);
  std::vector<CRef*> GetActiveGroup();
  // The group's new file names (folder\stem.sor), numbered when asked.
  std::vector<CString> NameGroup(const std::vector<CRef*>& group, const CString& folder, const CString& name,
                                 const CString& extension, bool numbering);

  CApplicationContext& context_;
  std::vector<CDocumentObserver*> observers_;
};
