// The Bluetooth connection of link_bt: an RFCOMM client socket to the serial
// port service of the device the port name gives.
#pragma once

#include "TSocketPort.h"

class TBtWin : public TSocketPort {
public:
  int Reset() override { return 1; }
  int SetLed(int) override { return 1; }
  SOCKET Connect(int argument) override;
  SOCKET AcceptConnection() override;
};
