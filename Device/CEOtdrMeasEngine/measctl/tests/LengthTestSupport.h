// A measurement device whose acquisitions sample the fibre model directly,
// with every timing field of the module honoured (Takt included), for the
// length detection's tests: the probes' levels, zero and noise follow the
// device conventions of the simulated hardware, without its wire protocol.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "TMeasDevice.h"
#include "UnitFormulas.h"
#include "otdr/FibreModel.h"
#include "otdr/GaussianNoise.h"
#include "otdr/LinkDescription.h"

namespace lengthtest {

// A link file of the fibre model's library.
inline std::string LibraryLink(const std::string& name)
{
  const char* root = std::getenv("PROJECT_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/platform/devices/otdr/tests/data/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline FibreLink ParseLink(const std::string& text)
{
  LinkDescription d;
  std::string error;
  EXPECT_TRUE(ParseLinkDescription(text, d, error)) << error;
  return d.link;
}

class FibreProbeDevice : public TMeasDevice {
public:
  static constexpr double kDarkZero = 0.05;   // fraction of full scale
  static constexpr double kSigmaCodes = 2.0;  // per shot

  explicit FibreProbeDevice(const FibreLink& link, uint64_t seed = 7) : fibre_(link), noise_(seed)
  {
    const double clock = 80.0;  // 25 ns ticks
    std::memcpy(DevInfo.data() + devinfo::kClockValue, &clock, sizeof clock);
    SetResetWord(1024);
    TUnitOTDR& u = *Unit;
    u.ID = "SM-1.55";
    u.SetLaserCount(1);
    TLaserRecord& l = u.Lasers[0];
    std::memcpy(l.FB, "SM", 3);
    l.NW = 1550;
    l.AW = 15500;
    l.P1 = 2.0;
    l.Tmax = 20000;
    u.ActiveLaser = 0;
    u.NonlinearityOff = 0;
  }

  // Backscatter at the fibre start, as a fraction of span, for a 1 us
  // pulse: 10^((g - P1)/5), g the unit's main-mode gain in dB.
  double LaunchDb() const
  {
    const TLaserRecord* l = Unit->Laser(Unit->ActiveLaser);
    return unitformulas::ModeGain(*Unit, 0, 1, 1000.0) - (l ? l->P1 : 0.0);
  }

  int32_t SetMeas(int32_t) override
  {
    AfterStop = 0;
    return ErrorCode == 0 ? 1 : 0;
  }
  int32_t SetCycle(const TCycleRecord&) override { return ErrorCode == 0 ? 1 : 0; }
  int32_t WaitCycle(const TParametersMF&) override
  {
    if (ErrorCode != 0)
      return 0;
    ShotCount += CyclesPerPass * ShotsPerCycle;
    ++cycles;
    return 1;
  }
  int32_t Stop() override
  {
    AfterStop = 1;
    return 1;
  }
  int32_t MeasureZero(int32_t, int32_t, int32_t, uint32_t& level, uint32_t& noise, uint32_t& scale) override
  {
    scale = static_cast<uint32_t>(FullScaleLevel);
    level = static_cast<uint32_t>(kDarkZero * FullScaleLevel);
    noise = static_cast<uint32_t>(SampleSigma() + 0.5);
    return 1;
  }
  // Sums of step positions a point (the probes' sum mode), shown as means.
  int32_t LoadSegment(int32_t start, int32_t step, int32_t count, uint32_t* out, uint32_t* fullScale,
                      uint32_t*) override
  {
    if (count <= 0 || !out)
      return 1;
    if (fullScale)
      *fullScale = static_cast<uint32_t>(FullScaleLevel);
    step = std::max(step, 1);
    const double dt = SampleTick();
    const double widthNs = PulseTicks * dt;
    const double power = PulsePowerForLaunchLevel(LaunchDb(), FirstBackscatterDb(), 1000.0);
    const double gain = Options[kOptLowG] != 0 ? std::pow(10.0, -std::fabs(Unit->swG_5dB) / 5.0) : 1.0;
    const double fs = FullScaleLevel;
    const double zero = kDarkZero * fs, span = fs - zero;
    const int32_t positions = Options[kOptSseMode] != 0 ? step : 1;
    const double sigma = SampleSigma() / std::sqrt(static_cast<double>(positions));
    for (int32_t i = 0; i < count; ++i) {
      double sum = 0.0;
      for (int32_t j = 0; j < positions; ++j) {
        const int32_t p = start + i * step + j;
        const double tau = StartDelay() + (StartSample + static_cast<double>(p) * Takt / Serial) * dt;
        const double s = tau > 0.0 ? fibre_.OpticalPower(tau / 2.0, widthNs, power) * gain : 0.0;
        sum += std::min(s, 1.0);
      }
      const double v = zero + span * sum / positions + sigma * noise_.Next();
      out[i] = static_cast<uint32_t>(std::clamp(v, 0.0, fs));
    }
    return 1;
  }

  int32_t cycles = 0;

private:
  double FirstBackscatterDb() const
  {
    return fibre_.Link().sections.empty() ? -80.0 : fibre_.Link().sections.front().backscatterDb;
  }
  // The noise of one summed position in level units.
  double SampleSigma() const
  {
    return kSigmaCodes * std::sqrt(static_cast<double>(std::max(ShotCount, 1))) * std::ldexp(1.0, OutShift);
  }

  FibreModel fibre_;
  GaussianNoise noise_;
};

// The two-way time of the end of a link's lit fibre, ns.
inline double TwoWayEndNs(const FibreLink& link) { return 2.0 * FibreModel(link).EndTimeNs(); }

}  // namespace lengthtest
