// FxdParams: the acquisition parameters, above all the time base (first
// point, point spacing per pulse-width group) and the group index.
#pragma once

#include <cstdint>
#include <vector>

#include "sor/TSorBlock.h"

class TSorBlockFixedParameters : public TSorBlock {
public:
  TSorBlockFixedParameters();

  bool IsEmpty() const override { return false; }
  int32_t GetTypeId() const override { return SorTypeFixedParameters; }
  uint16_t GetMaxRevision() const override { return SorMaxFileBlockRevision; }
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // New arrays of n entries when n differs from TPW; a negative n fails
  // with the allocation-failure exception.
  void SetPulseWidthsCount(int32_t n);
  // Sum of NPPW over all groups.
  int32_t GetPointsCount() const;
  // Time of point i, in 100 ps; indices beyond the end give the time just
  // after the last point.
  double PointToTime(int32_t i) const;
  // The indexes first <= i < end that PointToTime reaches in the same
  // group as point i, and the time it gives them: loops over many points
  // take a run once instead of walking the groups for every point.
  struct PointTimeRun {
    int64_t first = 0;
    int64_t end = 0;
    double time = 0;
    double step = 0;
    int64_t origin = 0;
    // False past every group, where the time stands still.
    bool inGroup = false;
    double TimeOf(int32_t i) const { return inGroup ? time + step * static_cast<double>(i - origin) : time; }
  };
  PointTimeRun RunOfPoint(int32_t i) const;
  // Sum and sum of squares of PointToTime(i) over first <= i < end, each
  // group's stretch taken whole, so that a range of a billion points costs
  // the groups only; the plain sums up to rounding.
  void SumPointTimes(int64_t first, int64_t end, double& sum, double& squares) const;
  // Fractional point index of time t: -1 before the first point, the point
  // count after the last.
  double TimeToPoint(double t) const;
  // TimeToPoint truncated, held to +-1e18 (a hostile time base gives
  // infinities) and 0 for NaN.
  int64_t WholePointAtTime(double t) const;
  // Distance between two points of the first group, km.
  double GetPointSpacing() const;
  // Pulse width (ns) of the group that holds the point of time t; 0 without
  // groups.
  int16_t GetPulseWidthAtTime(double t) const;
  double GetGroupIndex() const;
  // First group whose running NPPW sum exceeds index i; TPW - 1 when none
  // does.
  int32_t GetGroupOfPoint(int32_t i) const;
  // Number of points that duration d (100 ps) spans at point i; 0 when the
  // group there has no spacing.
  double DurationToPoints(int32_t i, double d) const;
  // Stores a noise floor level in dB as NF (and NFSF where the level needs
  // a coarser scale).
  void SetNoiseFloor(double level);
  // Revision and every field, the group arrays copied for the source's TPW.
  void Assign(const TSorBlockFixedParameters* source);
  TString GetDateTimeText() const;

  uint32_t DTS;                  // acquisition time, s since 1970 UTC
  TString UD = "km";             // distance unit, 2 bytes
  int16_t AW = 0;                // actual wavelength
  int32_t AO = 0;                // acquisition offset, 100 ps
  int32_t AOD = 0;               // acquisition offset distance (issue 2)
  int16_t TPW = 0;               // number of pulse-width groups
  std::vector<int16_t> PWU;      // pulse width per group, ns
  std::vector<int32_t> DS;       // data spacing per group: 100 ps per 10,000 points
  std::vector<int32_t> NPPW;     // points per group
  int32_t GI = 1;                // group index x 100,000
  int16_t BC = 800;              // backscatter coefficient
  int32_t NAV = 0;               // number of averages
  uint16_t AT = 0;               // averaging time (issue 2)
  int32_t AR = 0;                // acquisition range
  int32_t ARD = 0;               // acquisition range distance (issue 2)
  int32_t FPO = 0;               // front panel offset, 100 ps
  uint16_t NF = 0;               // noise floor level
  int16_t NFSF = 1000;           // noise floor scale factor
  uint16_t PO = 0;               // power offset of the first point, 0.001 dB
  uint16_t LT = 200;             // loss threshold, 0.001 dB
  uint16_t RT = 40000;           // reflectance threshold, 0.001 dB
  uint16_t ET = 3000;            // end-of-fibre threshold, 0.001 dB
  TString TT = "ST";             // trace type, 2 bytes (issue 2)
  int32_t WC[4] = {0, 0, 0, 0};  // window coordinates (issue 2)

private:
  double StartTime() const { return AO != 0 ? AO : -static_cast<double>(FPO); }
};
