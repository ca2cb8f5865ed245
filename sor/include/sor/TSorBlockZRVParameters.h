// ZRVParams: what the instrument knows about an acquisition beyond the
// standard blocks: mode flags, level scale of the data points, noise record,
// trace kind, service state, creation stamp and the data-points fingerprint.
// Revisions 200 to 224 are read; the block is always written at 224.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sor/SorFastLog.h"
#include "sor/TSorBlock.h"
#include "utility/TString.h"
#include "utility/TwString.h"

class TSorBlockZRVParameters : public TSorBlock {
public:
  // One acquisition-mode record.
  struct ModeRecord {
    int32_t NPMM = 0;  // absent from the first record of revision 200
    int32_t AVMM = 0;
    int16_t PWU = 0;
    int16_t BWU1 = 0;
    int16_t BWU2 = 0;
    int16_t GU = 0;
    int16_t SER = 1;
    int8_t SUMC = 1;  // low byte of one word
    int8_t TAKT = 2;  // high byte
  };
  // One averaging step of the noise record: low byte NAVR, high byte SNR.
  struct NoiseStep {
    int8_t NAVR = 0;
    int8_t SNR = 0;
  };
  struct GroupIndexEntry {
    int32_t GIU = 0;
    int32_t NPGI = 0;
  };
  struct TypedPoint {
    int16_t TypeEvent = 0;
    int16_t PosInPoint = 0;
  };
  // The instrument's state when the trace was made (nine 32-bit values).
  struct ServiceInfo {
    uint32_t Valid = 0;
    uint32_t ChargerConnected = 0;
    uint32_t BatteryVoltage = 0;  // mV
    uint32_t Length = 36;         // bytes of the record
    uint32_t TotalRam = 0;
    uint32_t FreeRam = 0;
    uint32_t DisplayBrightness = 0;  // per cent
    uint32_t FreeFlashSpace = 0;
    uint32_t TracesInBuffer = 0;
  };
  // A span end: record length, value, type.
  struct SpanRecord {
    uint32_t Length = 12;
    int32_t Value = 0;
    uint32_t Type = 0;
  };

  static constexpr uint16_t WriteRevision = 224;
  static constexpr int32_t FingerprintSize = 16;
  static constexpr uint32_t ServiceInfoSize = 36;
  static constexpr uint32_t SpanRecordSize = 12;
  static constexpr uint32_t PonExtensionSize = 8;

  TSorBlockZRVParameters();

  bool IsEmpty() const override { return false; }
  int32_t GetTypeId() const override { return SorTypeZRVParameters; }
  uint16_t GetMaxRevision() const override { return SorMaxFileBlockRevision; }
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Deep copy of every field; nothing when source is this block or null.
  void Assign(const TSorBlockZRVParameters* source);

  // Flags.
  bool IsFast() const { return (Flags & 0x0001) != 0; }
  bool IsFiltered() const { return (Flags & 0x0002) != 0; }
  bool IsHighResolution() const { return (Flags & 0x0004) != 0; }
  bool IsLowPower() const { return (Flags & 0x0008) != 0; }
  bool IsTimeMode() const { return (Flags & 0x8000) != 0; }
  void SetAnalysedFlag(int32_t mode) { SetFlag(0x0002, mode != 0); }
  void SetTemperatureTraceFlag(bool on) { SetFlag(0x4000, on); }
  void SetFlagBit11(bool on) { SetFlag(0x0800, on); }
  // Set by this program's writer in files whose user offset is positive:
  // their event, marker and landmark positions count from the user-offset
  // origin, as other makers write them. Files it wrote earlier hold them on
  // the trace's time axis and lack the mark.
  static constexpr uint16_t PositionsFromOriginFlag = 0x0080;
  bool CountsPositionsFromOrigin() const { return (Flags & PositionsFromOriginFlag) != 0; }
  void SetPositionsFromOriginFlag(bool on) { SetFlag(PositionsFromOriginFlag, on); }

  // 0 "RL" (also for an empty or unknown TYP), 1 "AS", 2 "TC".
  int32_t GetTraceKind() const;
  // MAX (and Scale 2000 below -65.535 dB) for a lowest level in dB.
  void SetMaxLevel(double level);
  // Lowest level of the scale, -MAX x Scale x 1e-6 dB (MAX unsigned, Scale
  // a signed 16-bit factor). Inline, with the two below: the analysis asks
  // for them per point.
  double GetFloor() const
  {
    return -static_cast<int32_t>(MAX) * static_cast<int32_t>(static_cast<int16_t>(Scale)) * 1e-6;
  }
  // k: below the floor, relative levels are multiplied by it (1 to 4).
  int32_t GetBelowFloorFactor() const { return ((Flags >> 12) & 3) + 1; }

  void SetTextCount(int32_t n);
  void SetModeCount(int32_t n);
  void SetMCCount(int32_t n);

  // Linear scale of the "LINF" points, exact powers.
  double LinearValue(double level, bool noExpand = false) const;
  // The same for a floor and below-floor factor taken from a block earlier.
  static double LinearValueOnScale(double level, double floor, int32_t belowFloorFactor);
  // LinearValueOnScale within LinearValueNearError of its value (relative),
  // at half the cost where it takes a power: for sums whose result is
  // bounded and worked out exactly wherever the bound leaves it open.
  static double LinearValueOnScaleNear(double level, double floor, int32_t belowFloorFactor);
  static constexpr double LinearValueNearError = 1e-12;
  float LinearValue(float level, bool noExpand = false) const;
  // The same mapping through the power table.
  double FastLinearValue(double level) const;
  float FastLinearValue(float level) const;
  // Level relative to the floor for a linear value (table logarithm).
  // Inline, like the float one: a line fit converts a mean per window.
  static double LinearToRelativeLevel(double y)
  {
    if (std::fabs(y) <= 2)
      return y * RelativeLevelPerLinear;
    const float f = static_cast<float>(y);
    return y >= 0 ? FastLog10Times5(f) : -FastLog10Times5(-f);
  }
  // Inline with the one below: the analysis smooths most points through it.
  static float LinearToRelativeLevel(float y)
  {
    if (std::fabs(y) <= 2)
      return y * RelativeLevelPerLinearF;
    return y >= 0 ? FastLog10Times5(y) : -FastLog10Times5(-y);
  }
  // Exact inverse of the linear step, times factor.
  static double LinearToRelativeLevel(double x, double factor);
  // Level in dB for a linear value, never above 0 dB (table logarithm).
  double LevelFromLinear(double y) const { return LevelFromLinearOnScale(y, GetFloor(), GetBelowFloorFactor()); }
  float LevelFromLinear(float y) const
  {
    return LevelFromLinearOnScale(y, static_cast<float>(GetFloor()), GetBelowFloorFactor());
  }
  // The same on the floor (as a float) and below-floor factor k of the
  // block, taken once by a caller that converts many values.
  [[gnu::always_inline]] static float LevelFromLinearOnScale(float y, float floor, int32_t k)
  {
    float d = LinearToRelativeLevel(y);
    if (d < 0 && k > 1)
      d /= static_cast<float>(k);
    const float r = floor + d;
    return r > 0 ? 0.0f : r;
  }
  static double LevelFromLinearOnScale(double y, double floor, int32_t k)
  {
    double d = LinearToRelativeLevel(y);
    if (d < 0 && k > 1)
      d /= k;
    const double r = floor + d;
    return r > 0 ? 0 : r;
  }
  double LinearToLevel(double y) const { return LevelFromLinear(y); }
  float LinearToLevel(float y) const { return LevelFromLinear(y); }
  double RelativeLevelFromLinear(double v) const { return LinearToRelativeLevel(v); }
  // Below the floor: floor + k x (level - floor).
  double ExpandBelowFloor(double level) const
  {
    const double floor = GetFloor();
    return level < floor ? floor + GetBelowFloorFactor() * (level - floor) : level;
  }
  float ExpandBelowFloor(float level) const
  {
    const float floor = static_cast<float>(GetFloor());
    return level < floor ? floor + static_cast<float>(GetBelowFloorFactor()) * (level - floor) : level;
  }
  double ExpandBelowMax(double level) const { return ExpandBelowFloor(level); }
  float ExpandBelowMax(float level) const { return ExpandBelowFloor(level); }
  // Below the floor: reflected to the same expanded distance above it.
  double MirrorBelowFloor(double level) const;
  float MirrorBelowFloor(float level) const;
  float MirrorBelowMax(float level) const { return MirrorBelowFloor(level); }
  // 10^(x / 5) and 5 x log10(x) through the shared tables.
  static double DbToPower(double x);
  static float PowerToDb(float x);

  // Level factor: FLevel*10 x 0.1, or flags bits 5-6 plus 1.
  double GetFLevel() const;
  double GetFilterLevel() const { return GetFLevel(); }
  // Noise after the first n averaging steps, 0.001 dB; repetitions out.
  void GetNoiseLevel(uint16_t n, int16_t& level, int32_t& repetitions) const;
  double GetFinalNoiseLevel() const;
  double GetNoiseHeadroom() const { return 2.4 - GetFinalNoiseLevel(); }
  double GetFloorLevel() const { return GetNoiseHeadroom(); }
  double GetZeroLevel() const { return ZERO / 65535.0; }
  // Fraction of the acquisition's full scale at which a level lies.
  double LevelToFullScale(double level) const;

  // Words that only a measurement writes (TSorBlockZRVParametersMeasure.cpp).
  // LF from a linearity factor: x 10000 below 3, else 5000 lg x + bit 15.
  uint16_t SetLinearityFactor(double x);
  // FLevel*10 and flags bits 5-6; 1 when x >= 0.9.
  int32_t SetFLevel(double x);
  // Extends the noise record so that its level and repetitions over all
  // steps become s (0.001 dB) and r.
  void AppendAveragingStep(int32_t s, uint32_t r);
  // The two bias words, x 100 rounded; returns the second.
  uint16_t SetApdWords(double a, double b);
  // MAX from a linear full-scale value; returns MAX.
  uint16_t SetMaxFromLinear(double x);
  // TEMP2 in 0.01 K from degrees Celsius (0 at or below -90); returns it.
  int16_t SetTemperature2(double t);

  // The unlabelled words as the measurement names them.
  int16_t& LaserRef() { return Correction[0]; }       // two words before dM
  uint16_t& GainStepRef() { return Reserved218[0]; }  // the word after dM
  uint16_t& AdcWord() { return Reserved218[1]; }      // converter full scale
  uint16_t& ApdWord1() { return Reserved218[2]; }
  uint16_t& ApdWord2() { return Reserved218[3]; }
  int32_t& AcquisitionRange() { return Reserved219; }  // 0.2 ns units
  // Held in 16 bits in the file.
  uint16_t& ZeroRatioDiff() { return Reserved221; }
  int16_t LaserRef() const { return Correction[0]; }
  uint16_t GainStepRef() const { return Reserved218[0]; }
  uint16_t AdcWord() const { return Reserved218[1]; }
  uint16_t ApdWord1() const { return Reserved218[2]; }
  uint16_t ApdWord2() const { return Reserved218[3]; }
  int32_t AcquisitionRange() const { return Reserved219; }
  uint16_t ZeroRatioDiff() const { return Reserved221; }

  uint16_t Flags = 0;
  int16_t dOwt0 = 0;  // revision 201 on
  int16_t dOwt1 = 0;
  uint16_t ATP0 = 0;  // 0.2 ns units; 0 none
  uint16_t LFPO = 0;  // revision 202 on
  int16_t TGI = 0;
  std::vector<GroupIndexEntry> GroupIndices;
  uint16_t TMM = 1;
  std::vector<ModeRecord> Modes;
  uint16_t MAX = 0;
  uint16_t ZERO = 0;
  int16_t TMC = 0;
  std::vector<int16_t> MC;  // smoothing kernel, weights x 10000
  uint16_t NT = 200;
  uint16_t CT = 300;  // attenuation threshold, 0.001 dB/km
  uint16_t BT = 3000;
  uint16_t TNL = 0;
  int16_t SNL = 0;  // 0.001 dB
  uint16_t NASF = 1;
  uint16_t NLSF = 50;
  std::vector<NoiseStep> NoiseSteps;
  TString COMM = " ";
  int16_t VLFL = 0;  // revision 203 on
  int16_t TVL = 0;
  std::vector<TypedPoint> TypedPoints;
  uint16_t TEMP = 0;  // revision 204 on, kelvin
  uint16_t TNWL = 0;  // revision 205 on
  std::vector<TString> Names;
  std::vector<TwString> WideNames;
  int16_t FLevel10 = 0;              // revision 206 on
  TString TYP = "RL";                // revision 208 on
  uint16_t LF = 0;                   // revision 209 on
  uint16_t Xol = 0;                  // revision 210 on
  int16_t PWM = -1;                  // revision 211 on
  ServiceInfo Service;               // revision 212 on
  int32_t LDTS = -1;                 // revision 213 on, local seconds since 1970
  int16_t TEMP2 = 0;                 // revision 214 on, 0.01 K
  int16_t begLevel = 0;              // 0.01 dB
  std::vector<uint8_t> Fingerprint;  // revision 215 on, 16 bytes
  uint16_t Scale = 1000;             // revision 216 on
  uint32_t PonEnabled = 0;           // revision 217 on
  uint32_t SplitterType = 1;
  int16_t Correction[2] = {0, 0};  // revision 218 on, 0.001 dB
  int16_t dM = 0;
  uint16_t Reserved218[4] = {0, 4095, 0, 0};
  int32_t Reserved219 = -1;  // revision 219 on
  SpanRecord SpanBegin{12, 0, 3};
  SpanRecord SpanEnd{12, 0, 4};
  int32_t IntFiber = 0;             // revision 220 on
  uint16_t Reserved221 = 0;         // revision 221 on
  uint32_t PonExtensionLength = 8;  // revision 224 on
  uint32_t PonExtensionValue = 1;

private:
  // The inverse of the linear step below 2, in float.
  static constexpr double RelativeLevelPerLinear = 0.752574989159953;
  static constexpr float RelativeLevelPerLinearF = 0.752575f;

  void SetFlag(uint16_t bit, bool on) { Flags = on ? (Flags | bit) : (Flags & ~bit); }
};

// 10^(x / 5): exact below 0, from the power table from 0 on.
double FastPow10Over5(double x);
