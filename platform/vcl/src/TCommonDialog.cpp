/*
 * Picks a dialog's owner window: the active one, else the application window's owner, else null.
 */
#include "vcl/TCommonDialog.h"

namespace vcl {

HWND TCommonDialog::DefaultOwnerWindow()
{
  HWND active = GetActiveWindow();
  if (active)
    return active;
  return Application ? GetWindow(Application->Handle(), GW_OWNER) : nullptr;
}

}  // namespace vcl
