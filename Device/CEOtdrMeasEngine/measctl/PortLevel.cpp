// The level reading of the service codes: the light at the port, from the
// port-light channel against its reference count, or from the zero level
// of the receiver where the unit has a dark-level term.
#include <algorithm>
#include <cmath>

#include "TMeasDevice.h"

int32_t TMeasDevice::MeasurePortLevel(void*, double& level)
{
  // The reference record the service hands over carries nothing the
  // reading uses.
  return MeasurePortLevel(level, 0);
}

int32_t TMeasDevice::MeasurePortLevel(double& out, int32_t mode)
{
  TUnitOTDR& u = *Unit;
  if (u.VVV > 10.0)
    return 0;
  uint16_t r = 0;
  // The pre-heated receiver reads in low-M mode.
  if (u.NonlinearityOff == 0 && u.dM > 0) {
    u.NonlinearityOff = 1;
    SetPath();
    if (ReadAdc(22, r) == 0)
      return 0;
  }
  if (u.A25 != 0 && u.Temperature == 25.0 && std::fabs(u.dAdT) > 0.001) {
    double t = 0.0;
    if (ReadTemperatures(t, 0) == 0)
      return 0;
  }
  if (u.A25 != 0 && u.oPW == 0) {
    if (std::abs(static_cast<int32_t>(ShutterState)) > 1) {
      double sqo = 0.0;
      MeasureReferenceZeros(sqo);
      out = u.ALV + PortLightLevel(3);
      const int32_t p = PassIndex >= 0 && PassIndex < 3 ? PassIndex : 0;
      return ZeroRatio[p] > 0.99 ? 3 : 1;
    }
    double mean = 0.0;
    MeasureNoiseLevel(mean);
    if (mean < 1e-6)
      return 0;
  }
  int32_t status = 1;
  if (u.A25 != 0) {
    out = PortLightLevel(0);
    status = ZeroRatio[0] > 0.99 ? 3 : 1;
  } else {
    out = 0.0;
  }
  // The port-light channel against its reference count.
  r = 0;
  const int32_t n = u.oPW;
  if (n != 0) {
    if (ReadAdc(22, r) == 0)
      return 0;
    if (r < n / 8 + 120 && u.dM > 0 && AfterStop == 0) {
      u.NonlinearityOff = 0;
      SetPath();
      Pause(20);
      if (ReadAdc(22, r) == 0)
        return 0;
    }
    out = r;
    if (mode < 0) {
      out = r * 8.0;
      return status;
    }
    out = r - n * 0.125;
  } else if (mode < 0) {
    return status;
  }
  out = std::max(out, 0.1);
  out = 10 * std::log10(out * 1.5259021896696422e-5) + u.ALV;
  if (AfterStop == 0)
    out -= 2 * (1 - u.NonlinearityOff) * u.dM;
  u.NonlinearityOff = 1;
  SetPath();
  return r != 0 ? r * 8 : status;
}
