// A pop-up (context) menu. Popup shows it at a screen point and returns
// when it closes; the chosen item's click comes through the menu's own
// hidden window after that, as the message loop dispatches it.
#pragma once

#include "vcl/TMenu.h"
#include "vcl/TMessage.h"
#include "vcl/Types.h"

namespace vcl {

enum TPopupAlignment { paLeft, paRight, paCenter };
enum TTrackButton { tbRightButton, tbLeftButton };

class TPopupMenu : public TMenu {
public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  // OnPopup, the items' action updates, then the tracked menu.
  virtual void Popup(int X, int Y);

  // The component whose context menu this is (the controls set it); null
  // again when it is freed (watched from Popup on).
  TComponent* PopupComponent = nullptr;
  // The controls open it on their context-menu message while true.
  bool AutoPopup = true;
  TPopupAlignment Alignment = paLeft;
  TTrackButton TrackButton = tbRightButton;
  TPoint PopupPoint() const { return popupPoint_; }

  TNotifyEvent OnPopup;

  // The hidden window that owns the tracked menu.
  HWND WindowHandle();

protected:
  HMENU CreateMenuHandle() const override;
  virtual void DoPopup(TObject* Sender);
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void WndProc(TMessage& Message);
  HWND window_ = nullptr;
  TPoint popupPoint_;
  TComponent* watched_ = nullptr;
};

}  // namespace vcl
