// The body of every link library's Connect export: a port of the library's
// kind, given its parameters and opened; the open's status is returned.
#pragma once

#include <memory>

#include "link/TPort.h"

// The port goes to *out whatever the status (the caller closes and deletes
// it); without an out-parameter nobody could delete it, so it is deleted
// here. A port that throws is deleted, *out is null and failedStatus is
// returned.
template <typename Port>
int ConnectPort(TPort** out, const char* params, int speed, int param, int failedStatus)
{
  try {
    auto port = std::make_unique<Port>();
    port->SetParams(params, speed, param);
    port->Open();
    const int status = port->Status;
    if (out)
      *out = port.release();
    return status;
  } catch (...) {
    if (out)
      *out = nullptr;
    return failedStatus;
  }
}
