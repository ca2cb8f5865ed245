// A measurement device with a unit, settings and hardware constants but no
// hardware, for the tests of the result trace's preparation and assembly.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "TMeasDevice.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "standin/clock.h"

// Gives the result-trace tests a simulated device whose unit, laser and settings hold known
// values, from which the expected numbers are worked out. The constructor points the shared clock
// at a manual one and then fills in the device and the settings; the destructor takes the manual
// clock away, so that it does not stay in force for later tests. A test changes single values,
// lets the device prepare a trace from the settings, and can pass that trace through RoundTrip to
// see what a file keeps.
class ResultDeviceTest : public ::testing::Test {
protected:
  ResultDeviceTest()
  {
    win::SetClock(clock);
    const double dtClock = 80.0;  // 25 ns ticks
    // A value of 80 makes a tick 2000 / 80 = 25 ns, so Takt 2 and Serial 4 below give 2 x 25 / 4 =
    // 12.5 ns per point.
    std::memcpy(dev.DevInfo.data() + devinfo::kClockValue, &dtClock, sizeof dtClock);
    dev.SetModelNumber(720);
    dev.SerialText = "MAKER";
    dev.ModelText = "OR-720 ";
    dev.SerialNumberText = "0042";
    dev.VersionText = "v2.3";
    dev.HwConst = std::make_unique<std::array<uint16_t, 13>>();
    *dev.HwConst = {0, 0, 4000, 4, 10, 1, 11, 22, 33, 0, 0, 0, 0};

    TUnitOTDR& u = *dev.Unit;
    u.ID = "UNIT-1";
    u.OMSN = "OM77";
    u.SetLaserCount(1);
    TLaserRecord& l = u.Lasers[0];
    std::memcpy(l.FB, "SM", 3);
    l.NW = 1550;
    l.AW = 15503;
    l.FL = 1.5;
    l.iFb = 7;
    l.Ph_mW = 10.0;
    l.Tfrc = 200;
    l.PowerCoef = 0.7;
    u.ActiveLaser = 0;
    u.Atp.L1 = 50000;

    TParametersMF& s = settings;
    s.GI = 1.4682;
    s.BC = -79.55;
    s.LmaxNs = 100000.0;
    s.L1 = 0.0;
    s.L2 = 100000.0;
    s.Takt = 2;
    s.Serial = 4;
    s.Sum = 1.0;
    s.Pulse = 100.0;
    s.PulseNs = 100.0;
    s.AVR = 16;
    s.ScaleAVR = 64;
    s.TimeS = 30;
    s.FastMs = 250;
    s.NumLaser = 0;
  }
  ~ResultDeviceTest() override { win::SetClock(nullptr); }

  // The trace written and read back.
  static std::unique_ptr<TSorData> RoundTrip(TSorData& trace)
  {
    TSorFile out("mw");
    trace.Write(out);
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns the trace.
    EXPECT_EQ(out.GetStatus(), 0);
    std::vector<uint8_t> bytes(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize());
    auto back = std::make_unique<TSorData>();
    TSorFile in("m");
    in.LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
    back->Read(in);
    EXPECT_EQ(in.GetStatus(), 0);
    return back;
  }

  std::shared_ptr<win::ManualClock> clock = std::make_shared<win::ManualClock>();
  TMeasDevice dev;
  TParametersMF settings;
};
