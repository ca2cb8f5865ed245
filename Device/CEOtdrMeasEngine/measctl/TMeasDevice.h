// The measurement device the module creates: the derived forms of the
// device operations, the connection and end of initialisation, and the
// derived service codes.
#pragma once

#include <optional>

#include "TMeasDeviceBase.h"

class TIni;

class TMeasDevice : public TMeasDeviceBase {
public:
  TMeasDevice();

  int32_t LoadProgram(int32_t mode) override;
  int32_t InitDevice(uint8_t* block, TPort* port) override;
  int32_t SetPath() override;
  int32_t SetModeRegister(int32_t mode) override;
  int32_t EndInit() override;
  int32_t ServiceFunction(int32_t code, int32_t* in, void* out) override;
  int32_t Stop() override;
  double StartDelay() override;

  // Acquisition control: the plan, its upload and start, cycles, zero level.
  int32_t SetMeas(int32_t argument) override;
  int32_t WaitCycle(const TParametersMF& parameters) override;
  int32_t SetCycle(const TCycleRecord& cycle) override;
  int32_t MeasureZero(int32_t start, int32_t points, int32_t count, uint32_t& level, uint32_t& noise,
                      uint32_t& scale) override;
  void BuildPlan();
  int32_t UploadPlan(int32_t noStart);
  // Word k of Plan (stored low byte first).
  uint16_t PlanWord(int32_t k) const { return static_cast<uint16_t>(Plan[2 * k] + 256 * Plan[2 * k + 1]); }
  void SetPlanWord(int32_t k, int32_t v)
  {
    Plan[2 * k] = static_cast<uint8_t>(v & 0xFF);
    Plan[2 * k + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
  // Word j (0..5) of plan segment i.
  uint16_t SegmentWord(int32_t i, int32_t j) const { return PlanWord(2 + 6 * i + j); }
  int32_t SegmentCount() const { return PlanWord(1); }

  // Block and segment loads over the plan's hardware segments.
  int32_t LoadBlock(int32_t offset, int32_t step, int32_t count, int32_t shift, uint32_t* output,
                    int32_t wide) override;
  int32_t LoadOver(int32_t offset, int32_t step, int32_t count, int32_t shift, uint32_t* output, uint16_t threshold,
                   uint32_t saturation) override;
  int32_t LoadOver2(int32_t offset, int32_t step, int32_t count, int32_t shift, uint32_t* output, uint16_t threshold,
                    uint32_t saturation, int32_t segment);
  // Slot 17.
  virtual int32_t LoadArray2(int32_t ignored, int32_t start, int32_t count, uint32_t* output);
  int32_t LoadSegment(int32_t start, int32_t step, int32_t count, uint32_t* output, uint32_t* fullScale,
                      uint32_t* floorLevel) override;
  // ModeZ at step 1: two interleaved half-rate phases.
  int32_t LoadModeZInterleaved(int32_t start, int32_t count, uint32_t* output, uint32_t* fullScale,
                               uint32_t* floorLevel);
  int32_t ClampAndAverage(uint32_t* samples, int32_t position, int32_t total, int32_t m);
  void CorrectSegmentJoin(uint32_t* samples, int32_t start, int32_t count, int32_t m);

  // Receiver path.
  uint16_t ApdGainCode(int32_t mode);
  int32_t SetGainIndex(int32_t index);
  int32_t SetOffsetLevel(double level);
  int32_t MeasureNoiseLevel(double& mean);

  void LoadUnitFromDevice();
  void ReadDescriptionText(const char* text);
  void ReadModelSection(TIni& ini);
  int32_t SwitchSettings(int32_t in);
  // Only 0 acts: cooling on for units that allow it; 1 when it was sent.
  int32_t SetCooling(int32_t off);
  // Code 24: the optical switch.
  int32_t SwitchRequest(int32_t& r, void* out);

  // Offset calibration, sensors and the port's light level.
  int32_t CalibrateOffset(double target);
  int32_t ReadTemperatures(double& out, int32_t mode);
  int32_t SetOffsetDac(int32_t value, int32_t mode);
  int32_t MeasurePortLevel(void* record, double& level);
  int32_t ReadChannel23(double& out);
  int32_t ReadCooler(double& out);
  int32_t AdjustApdBias(int32_t argument);
  // The steps of one regulation: the start (a result when none is needed),
  // the first reading with a saturated receiver, the reference noise of the
  // reference mode, the target band, the check of a unit regulated before,
  // the coarse regulation (false on a failed reading) and the last steps.
  struct ApdRegulation;
  void SetApdStep(ApdRegulation& r, int32_t step);
  std::optional<int32_t> StartApdRegulation(ApdRegulation& r, int32_t argument);
  std::optional<int32_t> FirstApdReading(ApdRegulation& r, int32_t argument);
  int32_t TakeReferenceNoise(ApdRegulation& r);
  void SetApdTarget(ApdRegulation& r);
  std::optional<int32_t> CheckRegulatedApd(ApdRegulation& r);
  bool CoarseApdRegulation(ApdRegulation& r);
  int32_t SettleApdStep(ApdRegulation& r);
  int32_t CalibrateApd(int32_t rounds);
  using TMeasDeviceRoot::SetOffsetDac;

  // --- Fibre start levels and APD tuning ---
  // Slot 4: the periodic bias check during measurements.
  int32_t CheckApd(const TParametersMF& parameters) override;
  // Noise statistics of the receiver: z = zero fraction, sqo = rms noise in
  // converter codes, spread = standard deviation of sqo over the entries.
  int32_t ReadNoiseStats(double& z, double& sqo, double& spread, int32_t count);
  int32_t ReadNoiseSample(double& z, double& sqo);
  int32_t MeasureNoise(double& z, double& sqo, double& spread, int32_t samples);
  double MeasureReferenceZeros(double& sqo);
  int32_t MeasureLevels(TParametersMF& record, double& level1, double& level2, TAcqTrace& trace);
  // The level reading with its mode (below 0: the raw port-light count).
  int32_t MeasurePortLevel(double& out, int32_t mode);
  // "meas_dM": the gain difference between the receiver modes; 0 rejected.
  int32_t MeasDeltaM();
  int32_t TuneAPD(int32_t samples);
  // Word 18 of the options: set once CalibrateApd found a stable bias.
  int32_t& ApdCalibrated() { return Options[kOptApdCalibrated]; }
  static constexpr size_t kOptApdCalibrated = 18;
};
