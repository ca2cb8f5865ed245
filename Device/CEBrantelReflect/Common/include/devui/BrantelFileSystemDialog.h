// The instrument's trace-file manager: the file-system dialog over ".sor"
// traces and ".sor.pdf" reports, with a thumbnail and the acquisition
// parameters of the file the user settles on, Open into the document, Save
// as PDF or SOR into the selected folder, and the trace information. Opening
// and saving wait while a measurement runs.
//
// The document, the thumbnail window and the information dialog are the
// application's: it hands them over through the two interfaces below.
#pragma once

#include <memory>
#include <vector>

#include "devui/FileSystemDialog.h"
#include "devui/MessageSource.h"
#include "devui/TreeCtrlUtils.h"

class TLenUnit;
class TSorData;

class CTraceFileDocument {
public:
  enum SaveMode { FullReport = 0, BriefReport = 1 };

  CTraceFileDocument() = default;
  CTraceFileDocument(const CTraceFileDocument&) = delete;
  CTraceFileDocument& operator=(const CTraceFileDocument&) = delete;
  virtual ~CTraceFileDocument() = default;

  virtual std::vector<CString> GetSupportedExtensions() const = 0;
  virtual bool IsSupportedFile(const CString& path) const = 0;
  // The file's trace (a report's first), null when it cannot be read;
  // multiTrace set when the file belongs to a set of several traces.
  virtual std::unique_ptr<TSorData> LoadPreviewTrace(const CString& path, bool& multiTrace) = 0;
  virtual void OpenFile(const CString& path) = 0;
  virtual void SaveRefs(const CString& folder, const CString& name) = 0;
  virtual void SaveTraces(SaveMode mode, const CString& folder, const CString& name) = 0;
  virtual bool HasTraces() const = 0;
  // The trace information dialog over parent, modal; the array owns the trace.
  virtual void ShowTraceInformation(CWnd& parent, OwnedPtrArray<TSorData>& traces) = 0;
};

class CTracePreviewWindow {
public:
  CTracePreviewWindow() = default;
  CTracePreviewWindow(const CTracePreviewWindow&) = delete;
  CTracePreviewWindow& operator=(const CTracePreviewWindow&) = delete;
  virtual ~CTracePreviewWindow() = default;

  // Bound to the dialog's preview placeholder by data exchange.
  virtual CWnd& Window() = 0;
  virtual void PrepareCanvas() = 0;
  virtual void ShowMessage(const CString& text) = 0;
  // The whole trace, first to last point.
  virtual void DrawTrace(const TSorData& trace) = 0;
  // The mark of a file of several traces, top-right.
  virtual void DrawCornerIcon() = 0;
};

class CBrantelFileSystemDialog : public CFileSystemDialog {
public:
  // measurementRunning (may be null: no measurement) is read without a
  // lock; measurementSources are the sources whose messages update the keys.
  CBrantelFileSystemDialog(CTraceFileDocument& document, CFileSystem& fileSystem, CAppConfig& config,
                           TLenUnit& lengthUnit, std::unique_ptr<CTracePreviewWindow> previewWindow,
                           const bool* measurementRunning, std::vector<MessageSource*> measurementSources);
  ~CBrantelFileSystemDialog() override;

  void ClearPreview() override;
  void OpenSelected() override;
  void SaveAtSelection() override;
  void ShowPreview() override;
  bool IsPreviewable(const CString& path) override;
  void UpdateMenuKeys() override;
  void OnSaveAsKey() override;
  virtual void ShowTraceInformation();
  void SaveAsPdf(CTraceFileDocument::SaveMode mode = CTraceFileDocument::FullReport);
  // The document's change notification, while the window exists.
  void OnDocumentChanged();

  void DrawPreview(const TSorData& trace);
  // The information area's text of a trace.
  static CString BuildPreviewText(const TSorData& trace, TLenUnit& lengthUnit);

  bool IsMeasurementRunning() const { return measurementRunning != nullptr && *measurementRunning; }
  size_t MeasurementSubscriptionCount() const { return measurementSubscriptions.Size(); }

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  LRESULT OnMeasurementMessage(WPARAM, LPARAM);
  void OnInformationKey(NMHDR*, LRESULT* result);
  DECLARE_MESSAGE_MAP()

private:
  std::unique_ptr<CTracePreviewWindow> previewWindow;
  CTraceFileDocument& document;
  const bool* measurementRunning;
  std::vector<MessageSource*> measurementSources;
  MessageSubscriptionList measurementSubscriptions;
  TLenUnit& lengthUnit;
};
