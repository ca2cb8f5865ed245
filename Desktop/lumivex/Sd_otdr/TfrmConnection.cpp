/*
 * Shows a small window that follows the instrument's connection status by timer until the outcome
 * is known. A status of 0 moves the animation on, 1 means success and 2 failure; either outcome
 * brings its picture, sound and text and stops the timer. The outcome is kept in result_, which
 * FormClose passes on as the modal result.
 */
#include "TfrmConnection.h"

#include <windows.h>
#include "win/mmsystem.h"
#include "win/user.h"

#include "ConnectionPictures.h"
#include "Vcl_util/ControlCaptions.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/PlaceControl.h"
#include "Vcl_util/TOTDR.h"

using namespace vcl;

namespace {

TImage* PlacePicture(TfrmConnection* form, int left, int top, int width, int height, ConnectionPicture picture)
{
  auto* image = PlaceControl<TImage>(form, form, left, top, width, height);
  DrawConnectionPicture(image->Picture()->Bitmap(), width, height, picture);
  return image;
}

}  // namespace

TfrmConnection::TfrmConnection(TComponent* Owner, TOTDR* instrument, bool* mainConnected)
    : TForm(Owner), instrument_(instrument), mainConnected_(mainConnected)
{
  SetCaption(u"Connect");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{});
  Font()->SetName(u"Tahoma");
  Font()->SetSize(8);
  SetClientWidth(591);
  SetClientHeight(120);
  SetPosition(poScreenCenter);
  SetHelpContext(1004);

  // The three waiting pictures share one place, so the animation works by making just one of them
  // visible at a time.
  Image1 = PlacePicture(this, 20, 30, 33, 35, ConnectionPicture::Wait1);
  Image2 = PlacePicture(this, 20, 30, 33, 35, ConnectionPicture::Wait2);
  Image3 = PlacePicture(this, 20, 30, 33, 35, ConnectionPicture::Wait3);
  imgOK = PlacePicture(this, 6, 15, 62, 65, ConnectionPicture::Success);
  imgError = PlacePicture(this, 6, 15, 62, 65, ConnectionPicture::Failure);
  panStatus = PlaceControl<TPanel>(this, this, 76, 8, 507, 72);
  panStatus->SetBevelOuter(bvLowered);
  panStatus->SetCaption(u"");
  lblStatus = PlaceControl<TLabel>(this, panStatus, 4, 4, 499, 64);
  lblStatus->SetAutoSize(false);
  lblStatus->SetAlignment(taCenter);
  lblStatus->SetLayout(tlCenter);
  lblStatus->SetWordWrap(true);
  btnCancel = PlaceControl<TButton>(this, this, 258, 88, 75, 25);
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetCancel(true);
  Timer1 = new TTimer(this);
  Timer1->SetInterval(500);
  Timer1->OnTimer = [this](TObject* sender) { CheckConnectionState(sender); };
  Timer1->SetEnabled(true);
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
  Beep = [](unsigned type) { MessageBeep(type); };

  // One frame must be visible from the start: CheckConnectionState moves on from the visible frame
  // and would find none to replace.
  Image1->SetVisible(true);
  Image2->SetVisible(false);
  Image3->SetVisible(false);
  imgOK->SetVisible(false);
  imgError->SetVisible(false);
  LoadStrings();
}

TfrmConnection::~TfrmConnection() = default;

void TfrmConnection::LoadStrings()
{
  SetControlCaptionFromResource(this, StringResource, 2902);
  SetControlCaptionFromResource(lblStatus, StringResource, 2904);
  SetControlCaptionFromResource(btnCancel, StringResource, 1001);
}

void TfrmConnection::CheckConnectionState(TObject*)
{
  if (instrument_ == nullptr)
    return;
  // The result is reset at each tick, so closing the window while it still waits gives mrCancel.
  result_ = mrCancel;
  const int status = instrument_->GetConnectionStatus();
  if (status == 0) {
    TImage* frames[] = {Image1, Image2, Image3};
    for (int i = 0; i < 3; ++i) {
      if (frames[i]->Visible()) {
        frames[i]->SetVisible(false);
        // The index wraps round: after Image3, (2 + 1) % 3 gives 0 and Image1 follows. Without the
        // break the loop would go on to the frame just shown and move that one too.
        frames[(i + 1) % 3]->SetVisible(true);
        break;
      }
    }
    return;
  }
  // Any other status leaves the window as it is, and the timer asks again.
  if (status != 1 && status != 2)
    return;
  if (status == 1) {
    result_ = mrOk;
    if (mainConnected_ != nullptr)
      *mainConnected_ = true;
    imgOK->SetVisible(true);
    Beep(MB_OK);
  }
  if (result_ != mrOk) {
    Beep(MB_ICONWARNING);
    imgError->SetVisible(true);
  }
  // The status was published after the text: the text is complete.
  lblStatus->SetCaption(instrument_->StateText);
  SetControlCaptionFromResource(btnCancel, StringResource, 1000);
  // A timer with interval 0 no longer fires, so the outcome is shown and sounded once.
  Timer1->SetInterval(0);
  Image1->SetVisible(false);
  Image2->SetVisible(false);
  Image3->SetVisible(false);
}

void TfrmConnection::FormClose(TObject*, TCloseAction&)
{
  // With the timer off and the pointer cleared, a late tick returns at once and cannot reset
  // result_.
  Timer1->SetEnabled(false);
  instrument_ = nullptr;
  // The button's own modal result remains mrCancel even after success, so it has to be replaced
  // here by the real outcome.
  SetModalResult(result_);
}
