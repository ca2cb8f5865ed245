/*
 * Runs a modal dialog as a row of steps, each a pair of leave and enter actions, with currentStep_
 * as the index into them. Moving on leaves one step before entering the next, because leaving the
 * selection is what fills traces_ and entering the preview reads it. The selection frame switches
 * the Next button through a callback while it is active.
 */
#include "TfrmReportWizard.h"

#include "Sd_reportwizardpreviewframe/TReportWizardPreviewFrame.h"
#include "TReportWizardFileSelectFrame.h"
#include "Vcl_util/ControlCaptions.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "vcl/TApplication.h"

using namespace vcl;

namespace {

TButton* PlaceButton(TfrmReportWizard* form, int left, const UnicodeString& caption)
{
  auto* button = new TButton(form);
  button->SetParent(form);
  button->SetBounds(left, 372, 75, 25);
  button->SetCaption(caption);
  // Anchored to the right and bottom, so the buttons keep their place at the edge when FitToFrame
  // changes the form's width.
  button->SetAnchors(TAnchors{akRight, akBottom});
  return button;
}

}  // namespace

TfrmReportWizard::TfrmReportWizard(TComponent* Owner, const AnsiString& resourceDll, const AnsiString& fontsFile)
    : TForm(Owner), resourceDll_(resourceDll), fontsFile_(fontsFile)
{
  SetCaption(u"Report Wizard");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poOwnerFormCenter);
  // Without a visible main form there is nothing sensible to centre on, so the screen is used.
  if (!Application->ShowMainForm || !Application->MainForm())
    SetPosition(poScreenCenter);
  Font()->SetName(u"Tahoma");
  Font()->SetHeight(-11);
  SetClientWidth(601);
  SetClientHeight(405);

  Bevel1 = new TBevel(this);
  Bevel1->SetParent(this);
  Bevel1->SetBounds(0, 359, 601, 46);
  Bevel1->SetAlign(alBottom);
  Bevel1->SetShape(bsTopLine);
  btnBack = PlaceButton(this, 343, u"< Back");
  btnBack->OnClick = [this](TObject* s) { btnBackClick(s); };
  btnNext = PlaceButton(this, 422, u"Next >");
  btnNext->OnClick = [this](TObject* s) { btnNextClick(s); };
  btnFinish = PlaceButton(this, 518, u"Cancel");
  // Esc leaves the wizard as its Cancel does.
  btnFinish->SetCancel(true);
  btnFinish->OnClick = [this](TObject* s) { btnFinishClick(s); };

  // The order here is the order of the steps. The actions look up the frames only when run, so
  // they can be stored before FormCreate has made them.
  steps_.push_back({[this] { LeaveSelection(); }, [this] { EnterSelection(); }});
  steps_.push_back({[this] { LeavePreview(); }, [this] { EnterPreview(); }});

  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  OnClose = [this](TObject* s, TCloseAction& action) { FormClose(s, action); };
  // Fires OnCreate, which builds the frames, so the handlers have to be assigned before this call.
  AfterConstruction();
}

TfrmReportWizard::~TfrmReportWizard()
{
  // The frames go while the form is whole; the preview frame waits for its
  // worker.
  FormDestroy(this);
}

void TfrmReportWizard::FormCreate(TObject*)
{
  selectFrame_ = new TReportWizardFileSelectFrame(this);
  selectFrame_->OnSelectionChanged = [this](bool notEmpty) { SetNextEnabled(notEmpty); };
  selectFrame_->OnResize = [this](TObject* s) { FitToFrame(s); };
  selectFrame_->SetParent(this);
  selectFrame_->SetLeft(0);
  selectFrame_->SetTop(0);
  selectFrame_->SetVisible(false);
  previewFrame_ = new TReportWizardPreviewFrame(this, resourceDll_, fontsFile_);
  previewFrame_->OnResize = [this](TObject* s) { FitToFrame(s); };
  previewFrame_->SetParent(this);
  previewFrame_->SetLeft(0);
  previewFrame_->SetTop(0);
  previewFrame_->SetVisible(false);
  ApplyLanguage();
}

// Clearing the pointers makes a repeated call harmless, since deleting null does nothing.
void TfrmReportWizard::FormDestroy(TObject*)
{
  delete selectFrame_;
  selectFrame_ = nullptr;
  delete previewFrame_;
  previewFrame_ = nullptr;
}

// caFree makes the form delete itself after closing, so it must be created with new and not be
// deleted by the caller.
void TfrmReportWizard::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TfrmReportWizard::ApplyLanguage()
{
  SetControlCaptionFromResource(this, StringResource, 60001);
  // Without a string resource the two buttons keep the captions set in the constructor. The arrows
  // are added here, so the resource texts hold the words alone.
  if (StringResource) {
    btnBack->SetCaption(u"< " + StringResource->GetString(60002));
    btnNext->SetCaption(StringResource->GetString(60003) + u" >");
  }
  SetControlCaptionFromResource(btnFinish, StringResource, 60004);
  if (selectFrame_)
    selectFrame_->ApplyLanguage();
  if (previewFrame_)
    previewFrame_->ApplyLanguage();
}

// The windows are asked for once, and going back later reuses the same list. UpdateButtons turns
// Next on even with nothing selected; the frame's first timer tick then corrects it. ShowModal
// stays last because the form may be gone after it.
void TfrmReportWizard::Execute()
{
  if (OnGetDocuments)
    OnGetDocuments(documents_);
  currentStep_ = 0;
  UpdateButtons();
  steps_[0].Enter();
  ShowModal();
}

void TfrmReportWizard::SetNextEnabled(bool enabled) { btnNext->SetEnabled(enabled); }

void TfrmReportWizard::FitToFrame(TObject* frame)
{
  if (auto* control = dynamic_cast<TControl*>(frame))
    SetWidth(control->Width());
}

void TfrmReportWizard::UpdateButtons()
{
  btnNext->SetEnabled(currentStep_ != StepCount() - 1);
  btnBack->SetEnabled(currentStep_ != 0);
}

// Has no range check: it relies on UpdateButtons disabling Next on the last step, as btnBackClick
// relies on Back being disabled on the first.
void TfrmReportWizard::btnNextClick(TObject*)
{
  steps_[static_cast<size_t>(currentStep_)].Leave();
  ++currentStep_;
  try {
    steps_[static_cast<size_t>(currentStep_)].Enter();
  } catch (...) {
    // A preview that cannot be built leaves the user on the selection, which
    // is still whole; the error goes on to the application's display.
    --currentStep_;
    // Leaving had hidden the selection frame and stopped its timer, so it must be entered again to
    // be usable.
    steps_[static_cast<size_t>(currentStep_)].Enter();
    UpdateButtons();
    throw;
  }
  UpdateButtons();
}

void TfrmReportWizard::btnBackClick(TObject*)
{
  steps_[static_cast<size_t>(currentStep_)].Leave();
  --currentStep_;
  steps_[static_cast<size_t>(currentStep_)].Enter();
  UpdateButtons();
}

void TfrmReportWizard::btnFinishClick(TObject*) { Close(); }

void TfrmReportWizard::EnterSelection()
{
  selectFrame_->SetDocuments(documents_);
  selectFrame_->Activate();
  FitToFrame(selectFrame_);
}

// Deactivate also stops the timer; a later tick would enable Next again on the last step. The
// frame is only hidden, so its file copies stay alive behind the pointers in traces_.
void TfrmReportWizard::LeaveSelection()
{
  traces_ = selectFrame_->GetSelectedTraces();
  selectFrame_->Deactivate();
}

void TfrmReportWizard::EnterPreview()
{
  previewFrame_->SetTraces(traces_);
  previewFrame_->Activate();
  FitToFrame(previewFrame_);
}

void TfrmReportWizard::LeavePreview() { previewFrame_->Deactivate(); }
