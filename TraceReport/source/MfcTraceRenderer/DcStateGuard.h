// Saves a device context's state and restores it at the end of the scope, so
// a plot element leaves no pen, brush, font, colour or mode behind.
#pragma once

#include <windows.h>
#include "win/gdi.h"

#include "PlotAssert.h"

namespace treport {

class DcStateGuard {
public:
  explicit DcStateGuard(HDC dc) : _dc(dc), savedDeviceContextId(SaveDC(dc)) { PLOT_ASSERT(savedDeviceContextId != 0); }
  ~DcStateGuard() { RestoreDC(_dc, savedDeviceContextId); }
  DcStateGuard(const DcStateGuard&) = delete;
  DcStateGuard& operator=(const DcStateGuard&) = delete;

private:
  HDC _dc;
  int savedDeviceContextId;
};

}  // namespace treport
