/*
 * Wraps the system push button and adds three things to it: an image, a modal result for the form,
 * and the choice of which button Enter clicks. default_ is the property as set, while active_ says
 * whether Enter clicks this button now. When a button gains or loses the focus, CM_FOCUSCHANGED
 * goes to the buttons below the form, and each works out its own active_ again.
 */
#include "vcl/TButton.h"

#include "vcl/TCustomImageList.h"

namespace vcl {
namespace {

// Every push button below root shows whether Enter would click it now.
void UpdateDefaultButtons(TWinControl* root, TControl* focused)
{
  for (int i = 0; i < root->ControlCount(); ++i) {
    TControl* c = root->Controls(i);
    if (auto* b = dynamic_cast<TButton*>(c))
      b->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(focused));
    if (auto* w = dynamic_cast<TWinControl*>(c))
      UpdateDefaultButtons(w, focused);
  }
}

}  // namespace

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner)
{
  SetBounds(0, 0, 75, 25);
  SetDefaultColor(clBtnFace);
  SetParentColor(false);
}

TButton::~TButton()
{
  if (images_)
    images_->RemoveFreeNotification(this);
  // With images_ null, UpdateImage goes no further than detaching and destroying the list in
  // shown_.
  images_ = nullptr;
  UpdateImage();
}

void TButton::SetImages(TCustomImageList* Value)
{
  if (images_ == Value)
    return;
  if (images_)
    images_->RemoveFreeNotification(this);
  images_ = Value;
  if (images_)
    images_->FreeNotification(this);
  UpdateImage();
}

void TButton::SetImageIndex(int Value)
{
  if (imageIndex_ == Value)
    return;
  imageIndex_ = Value;
  UpdateImage();
}

void TButton::Notification(TComponent* AComponent, TOperation Operation)
{
  TButtonControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == images_) {
    images_ = nullptr;
    UpdateImage();
  }
}

void TButton::CreateWnd()
{
  TButtonControl::CreateWnd();
  UpdateImage();
}

void TButton::UpdateImage()
{
  // The old list is detached from the window before it is destroyed, or the control would go on
  // drawing from a dead handle. After the window is recreated, shown_ still dates from the
  // previous one and is dropped here too.
  if (shown_) {
    if (HandleAllocated()) {
      BUTTON_IMAGELIST none{};
      SendMessageW(Handle(), BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&none));
    }
    ImageList_Destroy(shown_);
    shown_ = nullptr;
  }
  if (!images_ || imageIndex_ < 0 || imageIndex_ >= images_->Count() || !HandleAllocated())
    return;
  HICON icon = ImageList_GetIcon(images_->Handle(), imageIndex_, ILD_NORMAL);
  if (!icon)
    return;
  // The control gets a list of its own with a single image, which it uses for each of its states;
  // given images_ itself, it would take the entries as one image per state.
  shown_ = ImageList_Create(images_->Width(), images_->Height(), ILC_COLOR32 | ILC_MASK, 1, 0);
  ImageList_AddIcon(shown_, icon);
  DestroyIcon(icon);
  // Room on both sides of the image, as the common controls leave it.
  BUTTON_IMAGELIST list{shown_, {4, 0, 2, 0}, BUTTON_IMAGELIST_ALIGN_LEFT};
  SendMessageW(Handle(), BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list));
}

void TButton::CreateParams(TCreateParams& Params)
{
  TButtonControl::CreateParams(Params);
  CreateSubClass(Params, u"BUTTON");
  Params.Style |= active_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::SetDefault(bool Value)
{
  if (default_ == Value)
    return;
  default_ = Value;
  // Without a window the focus is not consulted; CreateParams later turns active_ into the window
  // style.
  if (!HandleAllocated()) {
    active_ = Value;
    return;
  }
  // The default button is the one Enter clicks while no button has the focus.
  TCustomForm* form = GetParentForm(this);
  TWinControl* focused = form ? form->ActiveControl() : nullptr;
  // The focused button wins over the Default one: setting Default while another TButton has the
  // focus leaves this one inactive until the focus moves on.
  bool active = focused == this || (Value && !dynamic_cast<TButton*>(focused));
  SetButtonStyle(active);
}

void TButton::SetButtonStyle(bool ADefault)
{
  active_ = ADefault;
  if (!HandleAllocated())
    return;
  SendMessageW(Handle(), BM_SETSTYLE, ADefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click()
{
  // The result is set before the inherited click, so code run by that click can still replace it.
  if (TCustomForm* form = GetParentForm(this))
    form->SetModalResult(modalResult_);
  TButtonControl::Click();
}

void TButton::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case CN_COMMAND:
    if (HIWORD(Message.WParam) == BN_CLICKED) {
      Click();
      Message.Result = 0;
      return;
    }
    break;
  case CM_DIALOGKEY:
    // Enter tests active_ and not default_, so a focused button answers it even without being the
    // Default one. A Result of 1 reports the key as used.
    if (((Message.WParam == VK_RETURN && active_) || (Message.WParam == VK_ESCAPE && cancel_)) && CanFocus()) {
      Click();
      Message.Result = 1;
      return;
    }
    Message.Result = 0;
    return;
  case WM_SETFOCUS:
  case WM_KILLFOCUS: {
    TButtonControl::WndProc(Message);
    // A focused button is the one Enter clicks; when the focus leaves for a
    // control that is no button, the Default one is again.
    if (TCustomForm* form = GetParentForm(this)) {
      // On WM_KILLFOCUS, WParam is the window that receives the focus, so the buttons are judged
      // by where the focus is going.
      TControl* focused = Message.Msg == WM_SETFOCUS ? static_cast<TControl*>(this)
                                                     : TWinControl::FindControl(reinterpret_cast<HWND>(Message.WParam));
      UpdateDefaultButtons(form, focused);
    }
    return;
  }
  case CM_FOCUSCHANGED: {
    auto* focused = reinterpret_cast<TControl*>(Message.LParam);
    bool active = focused == this || (default_ && !dynamic_cast<TButton*>(focused));
    if (active != active_)
      SetButtonStyle(active);
    Message.Result = 0;
    return;
  }
  default:
    break;
  }
  TButtonControl::WndProc(Message);
}

}  // namespace vcl
