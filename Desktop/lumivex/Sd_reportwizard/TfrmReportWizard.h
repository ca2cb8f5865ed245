// The report wizard: a modal dialog of two steps, the trace selection and
// the preview with its output. It owns both frames, moves between them and
// hands the chosen traces from the first to the second; the reports are
// made by the preview's buttons. It frees itself when it closes.
#pragma once

#include <functional>
#include <vector>

#include "TRwDocumentItem.h"
#include "cloud/TRwTraceData.h"
#include "vcl/AnsiString.h"
#include "vcl/TBevel.h"
#include "vcl/TButton.h"
#include "vcl/TForm.h"

class TReportWizardFileSelectFrame;
class TReportWizardPreviewFrame;

class TfrmReportWizard : public vcl::TForm {
public:
  struct TRwTask {
    std::function<void()> Leave;
    std::function<void()> Enter;
  };

  TfrmReportWizard(vcl::TComponent* Owner, const vcl::AnsiString& resourceDll, const vcl::AnsiString& fontsFile);
  ~TfrmReportWizard() override;

  // Shows the wizard modally; it is gone (or about to go) when this returns.
  void Execute();
  void SetNextEnabled(bool enabled);
  void FitToFrame(vcl::TObject* frame);
  void ApplyLanguage();

  std::function<void(TRwDocumentList& documents)> OnGetDocuments;

  void btnBackClick(vcl::TObject* Sender);
  void btnNextClick(vcl::TObject* Sender);
  void btnFinishClick(vcl::TObject* Sender);

  int CurrentStep() const { return currentStep_; }
  int StepCount() const { return static_cast<int>(steps_.size()); }
  TReportWizardFileSelectFrame* SelectFrame() const { return selectFrame_; }
  TReportWizardPreviewFrame* PreviewFrame() const { return previewFrame_; }
  const TRwTraceDataList& Traces() const { return traces_; }

  vcl::TBevel* Bevel1;
  vcl::TButton* btnBack;
  vcl::TButton* btnNext;
  vcl::TButton* btnFinish;

private:
  void FormCreate(vcl::TObject* Sender);
  void FormDestroy(vcl::TObject* Sender);
  void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
  void UpdateButtons();
  void EnterSelection();
  void LeaveSelection();
  void EnterPreview();
  void LeavePreview();

  TReportWizardFileSelectFrame* selectFrame_ = nullptr;
  TReportWizardPreviewFrame* previewFrame_ = nullptr;
  std::vector<TRwTask> steps_;
  TRwDocumentList documents_;
  TRwTraceDataList traces_;
  int currentStep_ = 0;
  vcl::AnsiString resourceDll_;
  vcl::AnsiString fontsFile_;
};
