#include "vcl/TMainMenu.h"

namespace vcl {

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}

TMainMenu::~TMainMenu()
{
  // A window destroys its menu with it: let go of ours first.
  if (window_ && IsWindow(window_) && Items()->HandleAllocated() && GetMenu(window_) == Handle())
    ::SetMenu(window_, nullptr);
  window_ = nullptr;
}

void TMainMenu::SetWindowHandle(HWND Value) { window_ = Value; }

HMENU TMainMenu::CreateMenuHandle() const { return CreateMenu(); }

void TMainMenu::MenuChanged()
{
  if (window_ && IsWindow(window_))
    DrawMenuBar(window_);
}

}  // namespace vcl
