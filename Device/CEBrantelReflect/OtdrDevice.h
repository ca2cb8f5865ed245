// The measurement engine as the instrument's device: its text services
// through the bound ServiceFunction entry point.
#pragma once

#include <cstdint>

#include "mfc/CString.h"

class OtdrDevice {
public:
  using ServiceProc = int32_t (*)(int32_t code, void* in, void* out);

  explicit OtdrDevice(ServiceProc service) : service_(service) {}

  // False when the engine has no service entry point or gives no text.
  bool QueryServiceText(int32_t code, int32_t* parameter, CString& text) const;
  // The pulse width of the current settings (service 702); empty when unknown.
  CString GetPulseWidthText() const;

  // The last '+'-separated field of the identification (service 715), or
  // "0" unless it has exactly four fields. The device must exist.
  static void GetServiceTextTail(const OtdrDevice* device, CString& text);

private:
  ServiceProc service_;
};
