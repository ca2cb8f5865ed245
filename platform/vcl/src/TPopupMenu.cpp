/*
 * Shows a menu at a point and turns the messages Windows sends for it into calls on the shared
 * menu code. Those messages go to a hidden window, made on first use and kept until the menu is
 * destroyed, so no form has to forward them. Popup blocks while the menu is open; WndProc runs
 * meanwhile.
 */
#include "vcl/TPopupMenu.h"

#include "vcl/AllocateHWnd.h"
#include "vcl/TApplication.h"

namespace vcl {

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu()
{
  // The component may live longer than this menu, so it must stop holding it on its notification
  // list.
  if (watched_)
    watched_->RemoveFreeNotification(this);
  watched_ = nullptr;
  if (window_)
    DeallocateHWnd(window_);
  window_ = nullptr;
}

HMENU TPopupMenu::CreateMenuHandle() const { return CreatePopupMenu(); }

HWND TPopupMenu::WindowHandle()
{
  if (!window_)
    window_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  return window_;
}

void TPopupMenu::DoPopup(TObject* Sender)
{
  if (OnPopup)
    OnPopup(Sender);
}

void TPopupMenu::Popup(int X, int Y)
{
  popupPoint_ = TPoint(X, Y);
  // PopupComponent can be assigned freely, so its free notification is brought up to date here.
  // watched_ remembers which component was asked, so that the right one is released.
  if (watched_ != PopupComponent) {
    if (watched_)
      watched_->RemoveFreeNotification(this);
    watched_ = PopupComponent;
    if (watched_)
      watched_->FreeNotification(this);
  }
  // Fired before the menu handle is fetched and tracked, so a handler can still add, hide or
  // change items for this showing.
  DoPopup(this);
  Items()->InitiateActions();
  static constexpr UINT kAlign[] = {TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN};
  // The alignment value is the index into the table, so the rows must keep the order of the
  // enumeration.
  UINT flags = kAlign[Alignment] | (TrackButton == tbLeftButton ? TPM_LEFTBUTTON : TPM_RIGHTBUTTON);
  HWND window = WindowHandle();
  TrackPopupMenu(Handle(), flags, X, Y, 0, window, nullptr);
  // The hint of the last highlighted item goes with the menu.
  if (Application)
    Application->SetHint(UnicodeString());
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation)
{
  TMenu::Notification(AComponent, Operation);
  if (Operation != opRemove)
    return;
  if (AComponent == watched_)
    watched_ = nullptr;
  if (AComponent == PopupComponent)
    PopupComponent = nullptr;
}

void TPopupMenu::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case WM_COMMAND:
    // A menu command has a zero high word and no window handle in LParam; accelerators and control
    // notifications differ in one of these.
    if (HIWORD(Message.WParam) == 0 && Message.LParam == 0 && DispatchCommand(LOWORD(Message.WParam))) {
      Message.Result = 0;
      return;
    }
    break;
  case WM_INITMENUPOPUP:
    if (DispatchPopup(reinterpret_cast<HMENU>(Message.WParam))) {
      Message.Result = 0;
      return;
    }
    break;
  case WM_MENUSELECT:
    if (DispatchMenuSelect(Message.WParam, Message.LParam)) {
      Message.Result = 0;
      return;
    }
    break;
  case WM_MEASUREITEM:
    if (Message.LParam && MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam))) {
      // TRUE tells Windows that the item was handled; an item not taken here goes on to the
      // default procedure.
      Message.Result = TRUE;
      return;
    }
    break;
  case WM_DRAWITEM:
    if (Message.LParam && DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam))) {
      Message.Result = TRUE;
      return;
    }
    break;
  default:
    break;
  }
  Message.Result = DefWindowProcW(window_, Message.Msg, Message.WParam, Message.LParam);
}

}  // namespace vcl
