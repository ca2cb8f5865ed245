// The report wizard's second step: the report's pages as they will be
// printed (ten at most), full or brief, a few preparation options, and the
// output: PDF files written by the report worker with its progress shown
// here, or a printout through the printing job.
#pragma once

#include <memory>
#include <vector>

#include "cloud/TRwTraceData.h"
#include "vcl/AnsiString.h"
#include "vcl/TBevel.h"
#include "vcl/TBitmap.h"
#include "vcl/TButton.h"
#include "vcl/TCheckBox.h"
#include "vcl/TEdit.h"
#include "vcl/TFrame.h"
#include "vcl/TGroupBox.h"
#include "vcl/TLabel.h"
#include "vcl/TMessage.h"
#include "vcl/TPaintBox.h"
#include "vcl/TPanel.h"
#include "vcl/TPrinterSetupDialog.h"
#include "vcl/TProgressBar.h"
#include "vcl/TRxSpinEdit.h"

// A forward declaration is enough here, since the class only holds and returns pointers to the
// worker.
class TReportingThread;

class TReportWizardPreviewFrame : public vcl::TFrame {
public:
  // Limits the preview's bitmaps only; the PDF worker and the printing job receive the whole trace
  // list.
  static constexpr int MaxPreviewPages = 10;

  TReportWizardPreviewFrame(vcl::TComponent* Owner, const vcl::AnsiString& resourceDll,
                            const vcl::AnsiString& fontsFile);
  ~TReportWizardPreviewFrame() override;

  // Replaces the traces and renders the preview at once, so the options that shape the pages are
  // read during this call.
  void SetTraces(const TRwTraceDataList& traces);
  virtual void Activate();
  virtual void Deactivate();
  void ApplyLanguage();

  bool IsFullReport() const { return cbxReportTypeFull->Checked(); }
  // The orientation is not a separate option: the full report is landscape and the brief one
  // portrait.
  bool IsLandscape() const { return IsFullReport(); }
  // The separated box can stay checked while the brief report disables it, so both boxes are
  // tested.
  bool IsSeparated() const { return IsFullReport() && cbxSeparatedFiles->Checked(); }
  int CurrentPage() const { return currentPage_; }
  int PageBitmapCount() const { return static_cast<int>(pages_.size()); }
  // The frame owns the bitmap, and the pointer holds only until the pages are next rebuilt. An
  // index outside the list throws std::out_of_range.
  vcl::TBitmap* PageBitmap(int i) const { return pages_.at(static_cast<size_t>(i)).get(); }
  // Null when no worker is followed, either because none was started or because the newest one has
  // ended.
  TReportingThread* RunningWorker() const { return worker_; }
  const vcl::UnicodeString& OutputFolder() const { return outputFolder_; }

  // Handlers.
  void pbCurrentPagePaint(vcl::TObject* Sender);
  void btnNextPageClick(vcl::TObject* Sender);
  void btnPrevPageClick(vcl::TObject* Sender);
  void cbxReportTypeFullClick(vcl::TObject* Sender);
  void cbxFixUserOffsetClick(vcl::TObject* Sender);
  void btnAdvancedOptionsClick(vcl::TObject* Sender);
  void btnSaveToPdfClick(vcl::TObject* Sender);
  void btnPrintClick(vcl::TObject* Sender);
  void btnPrintSetupClick(vcl::TObject* Sender);
  // Static because a printing job can report its error after the frame is gone.
  static void PrinterError(vcl::TObject* Sender);
  void WorkerTerminated(vcl::TObject* Sender);

  // The controls are owned by the frame as VCL components, so these plain pointers are not deleted
  // by the destructor.
  vcl::TPanel* PageContainer;
  vcl::TPaintBox* pbCurrentPage;
  vcl::TPanel* PrintPanel;
  vcl::TButton* btnPrint;
  vcl::TButton* btnSaveToPdf;
  vcl::TCheckBox* cbxSeparatedFiles;
  vcl::TButton* btnAdvancedOptions;
  vcl::TLabel* lblFileProgress;
  vcl::TProgressBar* PdfReportProgress;
  vcl::TLabel* lblFiles;
  vcl::TButton* btnPrintSetup;
  vcl::TPanel* PageIndicatorPanel;
  vcl::TButton* btnPrevPage;
  vcl::TEdit* PageNumberIndicator;
  vcl::TButton* btnNextPage;
  vcl::TCheckBox* cbxReportTypeFull;
  vcl::TPanel* AdvancedOptionsPanel;
  vcl::TBevel* Bevel1;
  vcl::TGroupBox* gbAdvOpts;
  vcl::TCheckBox* cbxApplyAutoAnalysis;
  vcl::TCheckBox* cbxFixUserOffset;
  vcl::TLabel* lblUO;
  vcl::TRxSpinEdit* EditUO;
  vcl::TCheckBox* cbxBindToEvent;
  vcl::TCheckBox* cbxSaveModifiedData;
  vcl::TPrinterSetupDialog* dlgPrinterSetup;

protected:
  // Handles the worker's messages and passes the rest to the base class; WndProc sends everything
  // through it.
  void Dispatch(vcl::TMessage& Message);
  void WndProc(vcl::TMessage& Message) override;

private:
  void CreateControls();
  void RebuildPreview();
  void LayoutPageBox();
  void ShowPage(int i);
  void UpdatePageButtons();
  void UpdatePageIndicator();
  void ShowAdvancedOptions(bool show);
  void SaveToPdf();
  void Print();
  // Returns false and leaves folder unchanged when nothing usable is chosen.
  bool SelectFolder(int promptId, vcl::UnicodeString& folder);
  // The argument is the number of files expected, 1 for a single report.
  void StartProgress(int n);
  void ShowFilesText(int done, int total);
  void WMReportProgress(vcl::TMessage& Message);
  void WMReportFinished(vcl::TMessage& Message);
  // Returns a worker that is set up but not started; the caller stores it in worker_ and starts
  // it.
  TReportingThread* CreateWorker();
  // Waits up to the time given for the running worker's end, serving its
  // synchronised calls and sent messages; false when it still runs.
  bool WaitForWorker(unsigned milliseconds);

  TRwTraceDataList traces_;
  // Holds at most MaxPreviewPages rendered pages, in page order.
  std::vector<std::unique_ptr<vcl::TBitmap>> pages_;
  vcl::AnsiString resourceDll_;
  vcl::AnsiString fontsFile_;
  // Counts from 0; -1 until the first pages have been rendered.
  int currentPage_ = -1;
  vcl::UnicodeString outputFolder_;
  // Followed but not owned: WorkerTerminated clears it, and nothing here deletes the worker.
  TReportingThread* worker_ = nullptr;
  // Must agree with the panel's real width, because ShowAdvancedOptions changes the frame's width
  // relative to the present one.
  bool advancedOptions_ = false;
};
