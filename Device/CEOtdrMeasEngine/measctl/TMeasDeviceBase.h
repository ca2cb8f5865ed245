// The base measurement device: the base forms of the device operations,
// the base service codes and the unit kinds chosen by the module kind code.
#pragma once

#include "MeasServiceCode.h"
#include "TCycleRecord.h"
#include "TMeasDeviceRoot.h"
#include "otdr_unit/TRangeView.h"

class TMeasDeviceBase : public TMeasDeviceRoot {
public:
  TMeasDeviceBase();

  // Slot 1.
  int32_t InitDevice(uint8_t* block, TPort* port) override;
  // Slot 2: the I/O port exchange.
  virtual int32_t SetPath();
  // Slot 12: the receiver mode register.
  virtual int32_t SetModeRegister(int32_t mode);
  // Slot 13.
  virtual int32_t EndInit();
  // Slot 14.
  virtual int32_t ServiceFunction(int32_t code, int32_t* in, void* out);
  // Slot 15.
  virtual int32_t Stop() { return 0; }
  // Slot 16.
  virtual void ResetDefaults(int32_t argument);

  // Replaces Unit by the description the module kind code names.
  void SelectUnitKind(int32_t code);
  int32_t CheckProgram();
  int32_t MeasureLinkSpeed(int32_t exchange);

  // Measurement services the service codes reach: the estimates, the
  // fibre length detection and the port's light level.
  double EstimateMeasureTime(const TParametersMF& record, int32_t shots);
  int32_t AveragesForTime(const TParametersMF& record, double seconds);
  int32_t DetectFibreLength(int32_t selector, int32_t flag);
  double PortLightLevel(int32_t mode);

  // --- Acquisition window planning, estimates and scaling ------------------
  // Pulse(nS) in sample ticks; 1 without a record.
  uint16_t PulseTicksOf(const TParametersMF* record) const;
  double SampleTick() const;  // dt, ns per tick
  double AcquisitionTime(const TParametersMF& record) const;
  double PointSpacing() const;
  // Slot 3.
  virtual double StartDelay();
  int32_t PointIndex(double t, int32_t k);
  int32_t PointsBeforeZero(double t, int32_t packed);
  int32_t SetupAcquisition(TParametersMF& record);
  int32_t SegmentPoints(int32_t i, int32_t n) const;
  int32_t DelayPointsFromDl0() const;
  int32_t ReferenceShots(const TParametersMF& record);
  double ExpectedLevel(const TParametersMF& record);
  void SetupZeroScaling();
  void RemoveRawOffset(uint32_t& value) const;
  uint32_t RawToLevel(uint32_t value) const;
  // The inversion of the block loads: RawMax - x, shifted by OutShift.
  uint32_t InvertSum(uint32_t value) const;

  // --- Acquisition control (slots 5 to 8) ------------------------------------
  virtual int32_t SetMeas(int32_t argument);
  virtual int32_t WaitCycle(const TParametersMF& parameters);
  virtual int32_t SetCycle(const TCycleRecord& cycle);
  virtual int32_t MeasureZero(int32_t start, int32_t points, int32_t count, uint32_t& level, uint32_t& noise,
                              uint32_t& scale);

  // --- Block and segment loads (slots 9 to 11) -------------------------------
  virtual int32_t LoadBlock(int32_t offset, int32_t step, int32_t count, int32_t shift, uint32_t* output, int32_t wide);
  virtual int32_t LoadOver(int32_t offset, int32_t step, int32_t count, int32_t shift, uint32_t* output,
                           uint16_t threshold, uint32_t saturation);
  virtual int32_t LoadSegment(int32_t start, int32_t step, int32_t count, uint32_t* output, uint32_t* fullScale,
                              uint32_t* floorLevel);
  int32_t LoadTrace(TAcqTrace& record);
  int32_t UpdateZeroRatio(TAcqTrace& record);

  // --- Read-out of a pass ------------------------------------------------------
  void PlanReadout(TAcqTrace& record, const TRangeView& window);
  int32_t ReadPass(TAcqTrace& record);
  int32_t ProbeStep(TParametersMF& settings, TAcqTrace& record);
  // A whole probe acquisition read as one zero level: zero / full scale.
  double ProbeZeroRatio(TParametersMF& settings, TAcqTrace& record);
  // Moves the zero to the level the echo position shows (length detection).
  int32_t CorrectZeroAtEcho(TAcqTrace& record);

  // --- Result trace and receiver corrections -------------------------------
  // Fills the result trace with what is known before the first shot
  // (ResultTracePreparation.cpp); nothing for a null trace.
  void PrepareResultTrace(TParametersMF& settings, class TSorData* trace);
  // One portion of the main acquisition becomes the result trace; decides
  // on finishing and on the next interleave phase through *stop
  // (ResultTraceAssembly.cpp). ErrorCode; 2 for a null window or trace.
  int32_t AssembleResult(TRangeView* window, class TSorData* trace, int32_t* stop);
  void UpdateStepWindow(TRangeView& window);
  // Levels, points, "LINF" and the maker-block words of an acquired record.
  void FillResultTrace(TAcqTrace* acquired, class TSorData* trace);
  // The steps of a result trace: the joins with the reference acquisitions,
  // the time and count stamps, the level words, the scale's depth, the mode
  // and noise records, the window offsets, the pulse groups with the noise
  // floor, the points.
  struct ResultFill;
  void JoinReferences(ResultFill& c);
  void StampResult(ResultFill& c);
  void SetLevelWords(ResultFill& c);
  void SetScaleDepth(ResultFill& c);
  void SetModeAndNoise(ResultFill& c);
  void SetWindowOffsets(ResultFill& c);
  void SetPulseGroups(ResultFill& c);
  void FillDataPoints(ResultFill& c);
  // --- Measurement set-up and acquisition cycle -----------------------------
  // Reads the settings file into a fresh MeasParams, checks it against this
  // instrument, adapts it to the mode (fast: repeat mode) and prepares the
  // result trace; ErrorCode (0 = ready).
  int32_t InitMeasure(class TSorData* trace, int32_t fast, const char* settingsPath);
  // The window acquired behind the range to catch echoes, ns; 0 for none.
  double AntiGhostWindow() const;
  // One step of the acquisition cycle, chosen by LastState; writes the next
  // state into *state and LastState; ErrorCode.
  int32_t MeasStep(TSorData* trace, TRangeView* window, int32_t* state);
  // A whole measurement (mode 0: repeat mode); ErrorCode. The file name is
  // not used.
  int32_t MeasFull(TSorData* trace, int32_t mode, const char* fileName);
  int32_t StartAcquisition(TSorData* trace, TRangeView* window);
  // One complete acquisition with the settings (MeasParams when null) into
  // the slot's trace (made when empty); the read's result (0 = none read).
  int32_t AcquireReference(std::unique_ptr<TAcqTrace>* slot, std::unique_ptr<TAcqTrace>* second,
                           TParametersMF* settings, TRangeView* window);
  // The next portion: the cycles still owed to ScaleAVR, never zero.
  int32_t NextPortionCycles() const;
  // Slot 4: the periodic receiver bias check; the base form does nothing.
  virtual int32_t CheckApd(const TParametersMF&) { return 0; }

  // --- Fibre length detection ---
  // One probe acquisition binned one probe pulse a bin in the main segment;
  // zero / full scale before the zero is removed (0 on a failure).
  double ProbeAcquire(TParametersMF& settings, TAcqTrace& record);
  // Where the fibre ends (ns) from count bins, judged around bin n of width
  // w ns against the expected start level; bins outside the row read 0.
  int32_t JudgeFibreEnd(const uint32_t* bins, int32_t count, int32_t n, int32_t w, uint32_t expected);
  // The closer look at the fibre start (fibre start levels): 3 when the
  // levels were measured, 0 when not. Takes its own copy of the settings.
  int32_t RefineStartLevels(int32_t length, TParametersMF settings, TAcqTrace& record, double& backscatter,
                            double& startLoss);
  // Its steps: the probe's settings and point geometry (false when the
  // fibre leaves no room before it), the main-mode and the low-M reads, and
  // the two modes compared; the reflection and backscatter behind the start
  // are then found on the low-M read.
  struct StartProbe;
  bool PlanStartProbe(int32_t length, const TParametersMF& settings, const TAcqTrace& record, StartProbe& probe);
  void ReadStartMainMode(StartProbe& probe);
  void ReadStartLowM(const TParametersMF& settings, StartProbe& probe);
  void CompareReceiverModes(StartProbe& probe);
  // The steps of the detection: the probe laser and settings (false without
  // a laser), the coarse probe (true when it found the length), the fine
  // probe (the judged end) and the start levels stored in the laser record.
  struct LengthProbe;
  bool PlanLengthProbe(int32_t selector, int32_t flag, LengthProbe& probe);
  bool CoarseProbe(LengthProbe& probe, TAcqTrace& t, double& coarse);
  int32_t FineProbe(LengthProbe& probe, TAcqTrace& t, double coarse, int32_t& firstPoint);
  void StoreMeasuredStart();

  // --- Fibre start levels and APD tuning ---
  // The fewest points a start-level probe reads (550 after construction).
  int16_t ProbePointLimit = 550;

protected:
  // The base table, shared by both classes; 0 = not handled.
  int32_t BaseServiceTable(int32_t code, int32_t* in, void* out);
};

// Unit descriptions built by this module.
std::unique_ptr<TUnitOTDR> MakeSingleLaserUnit(const char* name, int32_t wavelength);
std::unique_ptr<TUnitOTDR> MakeDualLaserUnit(const char* name, int32_t first, int32_t second);
