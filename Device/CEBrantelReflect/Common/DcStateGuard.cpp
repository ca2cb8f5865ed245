/*
 * Saves a DC's state on construction and restores that same saved level when the guard goes out of
 * scope.
 */
#include "devui/DcStateGuard.h"

#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "DcStateGuard";
}

DcStateGuard::DcStateGuard(CDC& dc) : dc_(dc), savedDeviceContextId_(dc.SaveDC())
{
  const int savedDeviceContextId = savedDeviceContextId_;
  FATAL_ASSERT(savedDeviceContextId != 0);
}

DcStateGuard::~DcStateGuard() { dc_.RestoreDC(savedDeviceContextId_); }
