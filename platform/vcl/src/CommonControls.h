// The window system registers the common control classes on request: the
// wrappers ask for theirs before they make a window.
#pragma once

#include "win/commctrl.h"

namespace vcl {

inline void NeedCommonControls(DWORD classes)
{
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), classes};
  InitCommonControlsEx(&icc);
}

}  // namespace vcl
