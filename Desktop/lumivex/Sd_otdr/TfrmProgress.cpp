/*
 * Shows the progress of an automatic setup and, later, a warning about a bad fibre connection in
 * the same window. EndSetup only records the bad result in Warning; ShowKeptWarning brings the
 * window up afterwards, and FormActivate reads Warning to choose between the two looks. In the
 * warning look CloseTimer hides the window again.
 */
#include "TfrmProgress.h"

#include "Vcl_util/ControlCaptions.h"
#include "Vcl_util/LumivexGlobals.h"

using namespace vcl;

TfrmProgress::TfrmProgress(TComponent* Owner) : TForm(Owner)
{
  SetCaption(u"Automatic setup in progress...");
  SetBorderStyle(bsDialog);
  // No close button, so the user cannot dismiss the window; HideSetup or the timer does it.
  SetBorderIcons(TBorderIcons{});
  SetFormStyle(fsStayOnTop);
  SetPosition(poOwnerFormCenter);
  Font()->SetName(u"Tahoma");
  Font()->SetSize(8);
  SetClientWidth(411);
  SetClientHeight(89);

  lblBadConnection = new TLabel(this);
  lblBadConnection->SetParent(this);
  lblBadConnection->SetBounds(29, 8, 353, 16);
  lblBadConnection->SetAutoSize(false);
  lblBadConnection->SetAlignment(taCenter);
  lblBadConnection->Font()->SetStyle(TFontStyles{fsBold});
  lblBadConnection->SetCaption(u"Bad connection of fiber");
  ProgressBar = new TProgressBar(this);
  ProgressBar->SetParent(this);
  ProgressBar->SetBounds(29, 30, 353, 49);
  ProgressBar->SetMax(10);
  CloseTimer = new TTimer(this);
  // Stays off until FormActivate shows a warning, otherwise it would hide the window during a
  // setup.
  CloseTimer->SetEnabled(false);
  CloseTimer->SetInterval(4000);
  CloseTimer->OnTimer = [this](TObject* sender) { CloseTimerTimer(sender); };
  OnActivate = [this](TObject* sender) { FormActivate(sender); };
  LoadStrings();
}

void TfrmProgress::LoadStrings() { SetControlCaptionFromResource(this, StringResource, 2560); }

void TfrmProgress::FormActivate(TObject*)
{
  // Stops a countdown left from an earlier warning, so it cannot hide a setup that has begun
  // since. Enabling it below starts a full four seconds.
  CloseTimer->SetEnabled(false);
  if (Warning != 0) {
    SetControlCaptionFromResource(this, StringResource, 3608);
    SetControlCaptionFromResource(lblBadConnection, StringResource, 3609);
    CloseTimer->SetEnabled(true);
    ProgressBar->SetPosition(ProgressBar->Max());
  } else {
    SetControlCaptionFromResource(this, StringResource, 2560);
    lblBadConnection->SetCaption(u"");
  }
}

void TfrmProgress::CloseTimerTimer(TObject*)
{
  // VCL timers repeat, so this one is stopped after its first tick.
  CloseTimer->SetEnabled(false);
  Hide();
}

void TfrmProgress::AdvanceSetup(int steps) { ProgressBar->SetPosition(ProgressBar->Position() + steps); }

void TfrmProgress::EndSetup(bool badConnection)
{
  ProgressBar->SetPosition(ProgressBar->Max());
  if (badConnection)
    Warning = 1;
}

void TfrmProgress::HideSetup() { Hide(); }

void TfrmProgress::ShowKeptWarning()
{
  if (Warning == 0)
    return;
  Show();
  // Cleared only after Show, because FormActivate reads it as the window comes up. Clearing it
  // first would bring up the setup look instead.
  Warning = 0;
}
