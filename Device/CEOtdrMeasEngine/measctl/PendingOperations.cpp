// Operations of the measurement stages that are not built yet (length
// detection, port levels, bias tuning). Until they are, each refuses: it sends nothing,
// changes nothing and answers failure, so a caller never takes a reading
// that was not made.
#include "TMeasDevice.h"

int32_t TMeasDeviceBase::DetectFibreLength(int32_t, int32_t) { return 0; }
double TMeasDeviceBase::PortLightLevel(int32_t) { return 0.0; }

int32_t TMeasDevice::MeasurePortLevel(void*, double&) { return 0; }
int32_t TMeasDevice::AdjustApdBias(int32_t) { return 0; }
int32_t TMeasDevice::CalibrateApd(int32_t) { return 0; }
