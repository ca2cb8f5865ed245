// The set-up before each measurement: the settings file read into a fresh
// record, checked against this instrument and adapted to the mode and to
// what the optical unit can do; then the result trace is prepared.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ParametersReader.h"
#include "TMeasDeviceBase.h"
#include "utility/TIni.h"

namespace {

// The error of settings made for another instrument or unit.
constexpr int32_t kSettingsMismatch = 11;
// Anti-ghost window limits by laser kind, ns.
constexpr double kGhostLimitMultimode = 150000.0;
constexpr double kGhostLimitSingleMode = 450000.0;

bool ModeZModel(uint16_t model) { return model >= 642 && model < 700; }

}  // namespace

double TMeasDeviceBase::AntiGhostWindow() const
{
  const TParametersMF* p = MeasParams.get();
  if (p == nullptr || p->Switches.aGost == 0 || TsMode != 0)
    return 0.0;
  const TLaserRecord* laser = Unit ? Unit->Laser(Unit->ActiveLaser) : nullptr;
  const double limit = laser != nullptr && laser->FB[0] == 'M' ? kGhostLimitMultimode : kGhostLimitSingleMode;
  return p->LmaxNs <= limit ? p->LmaxNs : 0.0;
}

int32_t TMeasDeviceBase::InitMeasure(TSorData* trace, int32_t fast, const char* settingsPath)
{
  MeasParams = std::make_unique<TParametersMF>();
  TParametersMF& p = *MeasParams;
  p.Switches.ModeZ = ModeZModel(ModelNumber()) ? 2 : 0;
  {
    TIni ini(settingsPath != nullptr ? settingsPath : "");
    const int32_t loaded = ini.Load();
    ReadParametersFromIni(p, ini);
    if (loaded != 0)
      return ErrorCode;
  }
  if (static_cast<uint16_t>(p.Model) != ModelNumber() || !p.Unit.Equals(Unit->ID)) {
    ErrorCode = kSettingsMismatch;
    return ErrorCode;
  }
  // The interleave phases share the averaging.
  const int16_t phases = static_cast<int16_t>(p.X);
  if (phases > 1) {
    p.ScaleAVR = static_cast<uint16_t>(p.ScaleAVR / phases);
    p.AVR = static_cast<uint16_t>(p.AVR * phases);
  }
  if (DspState() >= 104)
    p.Switches.crcMode = 1;
  p.RepeatMode = fast;
  // No reference acquisitions in repeat mode unless the unit allows them.
  if (fast != 0 && Vf == 0) {
    p.Switches.vG = 0;
    p.Switches.vM = 0;
  }
  // A unit without gain calibrations never switches gain.
  if (std::fabs(Unit->swG_5dB) < 0.1) {
    p.Switches.vG = 0;
    p.Switches.lowG = 0;
  }
  if (std::fabs(Unit->dM) < 0.1) {
    p.Switches.vM = 0;
    p.Switches.lowM = 0;
  }
  p.ExtraWindow = AntiGhostWindow();
  if (p.ExtraWindow > 0)
    Window = 20;
  if (fast != 0) {
    // The averaging is sized to the refresh period Fast(ms), in multiples
    // of Lckl. A unit without Lckl, or settings without acquisition time,
    // leave one shot.
    p.ScaleAVR = 1;
    const double t = AcquisitionTime(p);
    int64_t s = 1;
    if (Lckl > 0 && t > 0.0) {
      const double n = std::trunc(p.FastMs / t * 0.001);
      const double m = std::trunc(n / Lckl + 0.5);
      const double limit = 65536.0 - Lckl;
      s = static_cast<int64_t>(std::min(m * Lckl, limit));
    }
    if (s <= 0)
      s = 1;
    p.ScaleAVR = static_cast<uint16_t>(s);
    p.SavedScaleAVR = p.ScaleAVR;
    p.AVR = 1;
  }
  PrepareResultTrace(p, trace);
  return ErrorCode;
}
