// A form's menu bar. The form sets its window with SetWindowHandle when it
// takes the menu (and null before its window goes), so that changes of the
// top level redraw the bar.
#pragma once

#include "vcl/TMenu.h"

namespace vcl {

class TMainMenu : public TMenu {
public:
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;

  HWND WindowHandle() const { return window_; }
  void SetWindowHandle(HWND Value);

protected:
  HMENU CreateMenuHandle() const override;
  void MenuChanged() override;
  bool IsBar() const override { return true; }

private:
  HWND window_ = nullptr;
};

}  // namespace vcl
