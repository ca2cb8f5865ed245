// The result trace before the first shot: fibre and wavelength, the
// instrument's identification, the acquisition parameters, the maker block
// and the embedded items the assembly fills later.
#include <cmath>
#include <cstdio>
#include <limits>

#include "AcqEstimates.h"
#include "ResultTraceNumbers.h"
#include "TMeasDeviceBase.h"
#include "TPassTable.h"
#include "sor/SorDateTime.h"
#include "sor/TSorData.h"

namespace {

// The fibre types of GenParams.
constexpr int16_t kFibreMultimode = 651;
constexpr int16_t kFibreSingleMode = 652;
constexpr int16_t kFibreOther = 101;

}  // namespace

// Fills the blocks of the trace from the settings and the unit before shooting begins;
// JoinReferences, SetLevelWords and the other steps of FillResultTrace later overwrite or build on
// these values. A null trace leaves everything untouched. With an empty laser table there is no
// laser record, and the wavelength fields keep what they held.
void TMeasDeviceBase::PrepareResultTrace(TParametersMF& settings, TSorData* trace)
{
  if (trace == nullptr)
    return;
  using acqnum::Trunc32;
  const TMeasSwitches& sw = settings.Switches;
  TUnitOTDR& unit = *Unit;
  const TLaserRecord* laser = unit.LaserTableSize() > 0 ? unit.Laser(settings.NumLaser) : nullptr;
  const bool otherUnit = unit.ID.Find("EL") >= 0;

  // The instrument's own trace.
  trace->NotAuthentic = 0;

  TSorBlockGeneralParameters& gen = *trace->GeneralParameters;
  if (laser != nullptr) {
    gen.FT = laser->FB[0] == 'M' ? kFibreMultimode : kFibreSingleMode;
    gen.NW = static_cast<int16_t>(laser->NW);
  }
  // Has to follow the laser branch, because it replaces the fibre type and wavelength taken from
  // the laser record.
  if (otherUnit) {
    gen.FT = kFibreOther;
    gen.NW = 0;
  }
  gen.UO = 0;

  TSorBlockSupplierParameters& sup = *trace->SupplierParameters;
  sup.SN = SerialText;
  sup.MFID = ModelText;
  sup.OTDR = SerialNumberText;
  sup.OMID = unit.ID;
  sup.OMSN = unit.OMSN;
  TString model;
  model.Format("[%03d]", ModelNumber());
  sup.OT = VersionText + model;

  TSorBlockFixedParameters& fxd = *trace->FixedParameters;
  fxd.DTS = UtcTimeNow();
  fxd.NAV = 0;
  if (laser != nullptr)
    fxd.AW = static_cast<int16_t>(laser->AW);
  // The group must exist before PWU[0] and DS[0] are written. SetPulseGroups later copies PWU[0]
  // into one group per segment.
  fxd.SetPulseWidthsCount(1);
  fxd.PWU[0] = static_cast<int16_t>(Trunc32(settings.Pulse));
  // The spacing of one interleave phase when a table is left over from a
  // measurement that ended without its final assembly.
  double spacing = settings.Takt / ClockValue() * 2000.0 / settings.Serial;
  if (PassTable)
    spacing /= PassTable->Columns;
  // With Takt 1, ClockValue 100 and Serial 2 the spacing is 10, so DS becomes 500000.
  fxd.DS[0] = Trunc32(spacing * 50000.0);
  fxd.GI = Trunc32(settings.GI * 99999.99999999999 + 0.5);
  // The sign is turned and the value kept in tenths: a BC of -80 gives 800.5, stored as 800.
  fxd.BC = static_cast<int16_t>(Trunc32(0.5 - 10.0 * settings.BC));
  fxd.AR = Trunc32((settings.ExtraWindow + settings.LmaxNs) * 5.0);
  fxd.AT = static_cast<uint16_t>(settings.TimeS * 10);

  TSorBlockZRVParameters& zrv = *trace->ZRVParameters;
  zrv.AcquisitionRange() = Trunc32(settings.LmaxNs * 5.0);
  // Only these four bits are taken afresh from the settings; the rest of the word survives. The
  // voltage read-out and the averaging time below depend on the fast bit set here.
  uint16_t flags =
      zrv.Flags & ~(resultnum::kFlagFast | resultnum::kFlagTime | resultnum::kFlagHighRes | resultnum::kFlagLowPower);
  if (settings.RepeatMode != 0)
    flags |= resultnum::kFlagFast;
  if (settings.flTime != 0)
    flags |= resultnum::kFlagTime;
  if (sw.HWFilters == 0)
    flags |= resultnum::kFlagHighRes;
  if (sw.lowPower != 0)
    flags |= resultnum::kFlagLowPower;
  zrv.Flags = flags;
  zrv.ATP0 = static_cast<uint16_t>(Trunc32(settings.PulseNs * 5.0));
  if (!zrv.Modes.empty()) {
    TSorBlockZRVParameters::ModeRecord& mode = zrv.Modes[0];
    if (zrv.TMM != 0)
      mode.PWU = static_cast<int16_t>(Trunc32(LaserPower(unit, UnitLowPower) * 10.0));
    mode.SUMC = static_cast<int8_t>(Trunc32(settings.Sum));
    mode.TAKT = static_cast<int8_t>(settings.Takt);
    mode.SER = settings.Serial;
  }
  if (laser != nullptr)
    zrv.SetFLevel(laser->FL);
  // These are starting values: while TNL is 0, SetModeAndNoise replaces NASF with the portion's
  // accumulations.
  zrv.NASF = settings.ScaleAVR;
  zrv.NLSF = 10;
  zrv.TNL = 0;
  zrv.NoiseSteps.clear();

  // A service call that returns 0 leaves its field as it was. A reading of 250 becomes 298.15 K
  // and is stored as 29815.
  if (TsMode != 0 || unit.U25 != 0) {
    int32_t value = 0;
    // Tenths of a degree Celsius into 0.01 K.
    if (ServiceFunction(kServiceTemperature, &value, nullptr) != 0)
      zrv.TEMP = static_cast<uint16_t>(Trunc32((value * 0.1 + 273.15) * 100.0 + 0.5));
    value = 0;
    if (ServiceFunction(kServiceCooler, &value, nullptr) != 0)
      zrv.Xol = static_cast<uint16_t>(value);
  }
  // The same offset is subtracted from the first point's position when SetWindowOffsets computes
  // AO.
  zrv.IntFiber = Trunc32(resultnum::FibreOffset(unit, settings.GI, laser));
  // Left out of fast measurements. A reading of 3300 is appended to the comment as "V=3.30".
  if (unit.kVcc > 0.001 && (zrv.Flags & resultnum::kFlagFast) == 0) {
    int32_t value = 0;
    if (ServiceFunction(kServiceSupplyVoltage, &value, nullptr) != 0) {
      TString volts;
      volts.Format("V=%4.2f", value * 0.001);
      zrv.COMM.Append(volts);
    }
  }
  zrv.begLevel = static_cast<int16_t>(Trunc32(ExpectedLevel(settings) * 100.0));
  if (HwConst)
    zrv.AdcWord() = (*HwConst)[kFullScale];
  zrv.LDTS = static_cast<int32_t>(LocalTimeNow());

  // The trace's own measurement record.
  trace->MeasuredPointSpacing = fxd.GetPointSpacing();
  trace->OverrideAverages = settings.AVR;
  trace->OverrideAveragingTime = settings.TimeS * 10;
  // Not zero while the measurement runs; AssembleResult clears it when the measurement finishes.
  trace->AveragingOverride = settings.RepeatMode + 1;
  // SetWindowOffsets compares this requested window with the positions really read to get dOwt0
  // and dOwt1.
  trace->MeasuredWindowStart = settings.L1;
  trace->MeasuredWindowEnd = settings.L2;
  // DS is turned back into a spacing: 500000 x 0.0001 x 0.2 = 10, so a window 100000 long has
  // 10000 points.
  trace->MeasuredWindowPoints = Trunc32((settings.L2 - settings.L1) / (fxd.DS[0] * 0.0001 * 0.2));

  // SetLevelWords does not update AT in fast mode, so this value stays. 500 ms gives 5 tenths of a
  // second.
  if ((zrv.Flags & resultnum::kFlagFast) != 0) {
    fxd.AT = static_cast<uint16_t>(settings.FastMs / 100);
    trace->OverrideAveragingTime = settings.FastMs / 100;
  }

  // Embedded items: the second receiver channel with its temperature
  // record, and the linear levels that never go into files.
  TSorBlockEmbData& emb = *trace->EmbData;
  emb.Items.Clear();
  emb.TNED = 0;
  if (sw.twoK != 0 && sw.Ch2 == 0 && emb.Items.Count() == 0) {
    auto* nested = new TEmbData1E();
    nested->SetNestedTrace(trace);
    if (TsMode != 0)
      nested->GetNestedTrace()->ZRVParameters->TYP = "AS";
    // AssembleResult finds the second channel's trace by this label, so the two must agree.
    nested->SetDescription("SOR");
    emb.Add(nested);
    nested->GetDataSize();

    uint8_t bytes[TAtpRecord::ByteSize];
    unit.Atp.ToBytes(bytes);
    auto* atp = new TEmbData1E();
    atp->SetData(bytes, TAtpRecord::ByteSize);
    atp->SetDescription("ATP");
    emb.Add(atp);
  }
  // Added for every measurement but without points; FillDataPoints looks it up by label and sizes
  // it once the level count is known.
  auto* linear = new TEmbData1E();
  linear->SetDescription("LINF");
  linear->WriteFlag = false;
  emb.Add(linear);
  // Counted after the last Add: 3 items with the second channel, 1 without.
  emb.TNED = static_cast<uint16_t>(emb.Items.Count());
}
