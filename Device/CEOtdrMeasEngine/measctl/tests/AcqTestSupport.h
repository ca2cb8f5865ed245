// Fixtures of the acquisition tests: a device initialised on the simulated
// hardware, the settings of a 10 km measurement and the final read-out view.
#pragma once

#include "MeasTestSupport.h"
#include "TAcqTrace.h"
#include "link/TIdentDevCom.h"

class AcqTest : public MeasDeviceTest {
protected:
  // Identifies the simulator through the port and initialises a device.
  TMeasDevice& InitOnSimulator()
  {
    block = Bytes(devinfo::kSize, 0);
    block[devinfo::kDspStart + 1] = 0x01;
    block[devinfo::kResetWord + 1] = 0x04;
    TIdentDevCom identification;
    EXPECT_EQ(identification.ReadDeviceIdentity(port.get(), block.data()), TIdentDevCom::kOk);
    device = std::make_unique<TMeasDevice>();
    device->InitDevice(block.data(), port.get());
    return *device;
  }

  Bytes block;
};

// 10 km at 1550 nm, 100 ns, two phases, 1024 shots an averaging step.
inline TParametersMF TenKmSettings()
{
  TParametersMF s;
  s.Unit = "SM-1.55";
  s.GI = 1.4682;
  s.Lmax = 10.0;
  s.LmaxNs = s.GI * s.Lmax * 6666.666666666666;
  s.L1 = 0.0;
  s.L2 = s.LmaxNs;
  s.Serial = 2;
  s.Takt = 1;
  s.X = 1;
  s.Sum = 1.0;
  s.Pulse = 100.0;
  s.PulseNs = 100.0;
  s.ScaleAVR = 1024;
  s.AVR = 4;
  s.NumLaser = 0;
  return s;
}

// The view of a final read: the whole window at full resolution.
inline TRangeView FinalView(const TParametersMF& s, const TMeasDevice& d)
{
  TRangeView w;
  w.viewStart = s.L1;
  w.viewEnd = s.L2;
  w.windowStart = s.L1;
  w.windowEnd = s.L2;
  w.noisePosition = 0.95 * s.LmaxNs + s.ExtraWindow;
  w.rangeMark = 0.95 * s.LmaxNs;
  w.rangeEnd = s.LmaxNs;
  w.viewPoints = d.BufferLimit;
  w.viewMode = 5;
  return w;
}
