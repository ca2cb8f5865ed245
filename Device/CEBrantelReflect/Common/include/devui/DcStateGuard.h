// Saves a device context's state for one drawing sequence and restores
// exactly that state when it ends, so selected objects never outlive it.
#pragma once

#include <afxwin.h>

class DcStateGuard {
public:
  explicit DcStateGuard(CDC& dc);
  ~DcStateGuard();
  DcStateGuard(const DcStateGuard&) = delete;
  DcStateGuard& operator=(const DcStateGuard&) = delete;

private:
  CDC& dc_;
  int savedDeviceContextId_;
};
