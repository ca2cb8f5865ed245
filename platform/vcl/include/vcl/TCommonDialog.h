// The root of the dialog components: Execute shows the window system's
// dialog modally, owned by the active window (or the given one), and
// answers whether the person accepted it. While it is shown, Handle is the
// dialog's window (for the file dialogs: the child window of the hook,
// whose parent is the dialog itself).
#pragma once

#include "vcl/TApplication.h"
#include "vcl/TComponent.h"
#include "win/user.h"

namespace vcl {

class TCommonDialog : public TComponent {
public:
  explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}

  bool Execute() { return Execute(DefaultOwnerWindow()); }
  virtual bool Execute(HWND ParentWnd) = 0;

  HWND Handle() const { return handle_; }
  THelpContext HelpContext = 0;

  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

protected:
  virtual void DoShow()
  {
    if (OnShow)
      OnShow(this);
  }
  virtual void DoClose()
  {
    if (OnClose)
      OnClose(this);
  }
  // The window-system dialog is there (Handle, OnShow) / goes (OnClose).
  void Shown(HWND Window)
  {
    handle_ = Window;
    DoShow();
  }
  void Closed()
  {
    DoClose();
    handle_ = nullptr;
  }
  // The active window of this thread, else the main form's.
  static HWND DefaultOwnerWindow();

private:
  HWND handle_ = nullptr;
};

}  // namespace vcl
