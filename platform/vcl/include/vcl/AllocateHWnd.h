// Hidden utility windows for objects that need a window of their own to
// receive messages (timers, the application's window). The window belongs
// to the calling thread; messages the method leaves alone must be passed to
// DefWindowProc by the method itself (Result stays as the method sets it).
// An exception that leaves the method goes to Application's
// HandleException (Sender null) and the message is answered with Result.
#pragma once

#include "vcl/TMessage.h"
#include "win/user.h"

namespace vcl {

// A hidden top-level window of class "TPUtilWindow" whose messages go to
// Method. Throws EOutOfResources when the window cannot be made.
HWND AllocateHWnd(TWndMethod Method);
// Destroys such a window; later messages no longer reach the method.
void DeallocateHWnd(HWND Wnd);

}  // namespace vcl
