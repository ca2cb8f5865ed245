// The window system's surface DCs that need their surface filled only when
// it is used: the screen DC composes the windows only for a DC that draws
// or reads pixels, not for one that measures text.
#pragma once

#include "win/gdi.h"

namespace win::gdi {

// Runs `prepare(context)` once, just before the surface DC's pixels are
// first drawn on or read (never for text measurement or metrics alone).
BOOL SetSurfaceDCPrepare(HDC dc, void (*prepare)(void* context), void* context);

}  // namespace win::gdi
