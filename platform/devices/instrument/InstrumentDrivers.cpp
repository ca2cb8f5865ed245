// The device manager of the simulated instrument: a program that links this
// library finds the instrument's Bluetooth stack and board drivers
// registered when it starts, as the instrument's system loads them at boot,
// with the OTDR hardware "OTD1:" (the built-in unit) and the power meter's
// amplifier "OLT1:" and the inspection scope's camera "CAM1:". A machine
// whose \Windows\Drivers\otdr.txt holds a personality (another link under
// the unit, say) gets that unit instead.
#include <cstdio>
#include <filesystem>
#include <string>

#include "board/BoardDrivers.h"
#include "bt/BluetoothStackDriver.h"
#include "cam/CameraDriver.h"
#include "olt/OltDriver.h"
#include "otdr/device/OtdrDriver.h"
#include "otdr/device/OtdrPersonality.h"
#include "standin/path.h"

namespace {

OtdrPersonality MachineOtdrPersonality()
{
  const std::filesystem::path file = win::ToHostPath(u"\\Windows\\Drivers\\otdr.txt");
  std::error_code missing;
  if (!std::filesystem::exists(file, missing))
    return DefaultOtdrPersonality();
  OtdrPersonality personality;
  std::string error;
  if (LoadOtdrPersonality(file.string(), personality, error))
    return personality;
  // A unit that cannot be read is no unit to measure with: say why and keep the built-in one.
  std::fprintf(stderr, "%s: %s; the built-in unit stays\n", file.string().c_str(), error.c_str());
  return DefaultOtdrPersonality();
}

struct InstrumentDrivers {
  InstrumentDrivers()
  {
    RegisterBluetoothStack();
    RegisterBoardDrivers();
    RegisterOltDriver();
    RegisterOtdrDevice(std::make_shared<OtdrDevice>(MachineOtdrPersonality()));
    RegisterCameraDriver();
  }
};

const InstrumentDrivers drivers;

}  // namespace
