// The device manager of the simulated instrument: a program that links this
// library finds the instrument's Bluetooth stack and board drivers
// registered when it starts, as the instrument's system loads them at boot.
#include "board/BoardDrivers.h"
#include "bt/BluetoothStackDriver.h"
#include "cam/CameraDriver.h"

namespace {

struct InstrumentDrivers {
  InstrumentDrivers()
  {
    RegisterBluetoothStack();
    RegisterBoardDrivers();
    RegisterCameraDriver();
  }
};

const InstrumentDrivers drivers;

}  // namespace
