// The device manager of the simulated instrument: a program that links this
// library finds the instrument's Bluetooth stack and board drivers
// registered when it starts, as the instrument's system loads them at boot,
// with the OTDR hardware "OTD1:" (the built-in unit) and the power meter's
// amplifier "OLT1:" and the inspection scope's camera "CAM1:".
#include "board/BoardDrivers.h"
#include "bt/BluetoothStackDriver.h"
#include "cam/CameraDriver.h"
#include "olt/OltDriver.h"
#include "otdr/device/OtdrDriver.h"

namespace {

struct InstrumentDrivers {
  InstrumentDrivers()
  {
    RegisterBluetoothStack();
    RegisterBoardDrivers();
    RegisterOltDriver();
    RegisterOtdrDevice(std::make_shared<OtdrDevice>(DefaultOtdrPersonality()));
    RegisterCameraDriver();
  }
};

const InstrumentDrivers drivers;

}  // namespace
