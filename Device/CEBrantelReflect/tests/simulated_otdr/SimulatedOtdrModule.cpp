// The simulated OTDR hardware as a module of its own: loaded into a test
// process next to the application core (whose device wrapper shares the
// simulator's class name), it registers "OTD1:" with a personality given as
// text and answers what the test asks about the hardware's state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "otdr/device/OtdrDevice.h"
#include "otdr/device/OtdrDriver.h"
#include "win/device.h"

#define SIMULATED_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::shared_ptr<OtdrDevice> device;
}  // namespace

// 1 when the personality text parsed and "OTD1:" is registered.
SIMULATED_EXPORT int32_t SimulatedOtdrRegister(const char* personalityText)
{
  OtdrPersonality personality = DefaultOtdrPersonality();
  std::string error;
  if (personalityText != nullptr && !ParseOtdrPersonality(personalityText, "", personality, error))
    return 0;
  win::UnregisterStreamDriver(u"OTD1:");
  device = std::make_shared<OtdrDevice>(personality);
  return RegisterOtdrDevice(device) != nullptr ? 1 : 0;
}

SIMULATED_EXPORT void SimulatedOtdrUnregister()
{
  win::UnregisterStreamDriver(u"OTD1:");
  device.reset();
}

// The light source chosen last (0 off), or -1 without a device.
SIMULATED_EXPORT int32_t SimulatedOtdrLightSource() { return device ? device->LightSource() : -1; }

SIMULATED_EXPORT int32_t SimulatedOtdrVflOn() { return device && device->VflOn() ? 1 : 0; }

// Light of another source at the port from now on (dBm); 0 without a device.
SIMULATED_EXPORT int32_t SimulatedOtdrSetForeignLight(double dBm)
{
  if (!device)
    return 0;
  device->SetForeignLight(dBm);
  return 1;
}

SIMULATED_EXPORT void SimulatedOtdrClearForeignLight()
{
  if (device)
    device->SetForeignLight(std::nullopt);
}
