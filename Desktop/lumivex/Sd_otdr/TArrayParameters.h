// The measurement settings the connected instrument offers and the choice
// in use: the engine's settings table (built-in tables by model, the
// description file, the laser file) with what the desktop adds, the
// limits of group index and backscatter coefficient, the laser count, the
// selections by value, presets and the flag keys.
#pragma once

#include <cstdint>

#include "otdr_unit/TArrayParameters.h"

namespace lumivex {

class TArrayParameters : public ::TArrayParameters {
public:
  TArrayParameters(int32_t model, const char* descriptionFile);

  void Init(int32_t model);
  // 0 when the file does not load (tables unchanged), else 1.
  int ReadFile(const char* path);
  // 0 not loaded; 1 when the laser file has no further laser, -1 when it has.
  int ReadLaser(const char* laserFile, const char* unitId, TString& name, int n);
  int ReadLaserFile(const char* laserFile, const char* name);
  int ReadPreset(const char* file, const char* suffix);
  // A laser taking part in the measurement, n-th of count: the ini layer's save result.
  int SaveSelectedLaser(const char* laserFile, const char* unitId, const char* name, int n, int count);

  void SelectRange(double km, bool resetCursors);
  void SelectResolution(int n, double km);
  void SelectPulse(double ns);
  void SelectAveraging(int count);
  // The averaging time nearest to the seconds.
  void SelectTime(int seconds);
  void ResetSelection();

  double AveragingSeconds() const;
  double SamplingInterval(int i) const;
  double RangeStep(int i, int range) const;
  int16_t CountAllowedPulses(double limit, double divisor, bool lastRange) const
  {
    return CountPulses(limit, divisor, lastRange);
  }
  // 0 = L1, 1 = L2, km.
  double GetCursor(int which) const { return which == 0 ? L1 : L2; }
  double GetCursorScaled(int which) const { return GetCursor(which) * 10000; }
  void CopySelection(TArrayParameters& to) const;

  int HasFlag(const char* name) const;
  int GetFlag(const char* name, int defaultValue) const;
  int SetFlag(const char* name, int value);
  int SetDefaultSwitches();

  int16_t LaserCount = 0;
  int32_t GroupIndexDefault = 146800;
  int32_t GroupIndexMin = 120000;
  int32_t GroupIndexMax = 180000;
  int32_t GroupIndexStep = 5;
  int32_t BackscatterDefault = 80000;
  int32_t BackscatterMin = 40000;
  int32_t BackscatterMax = 100000;
  int32_t BackscatterStep = 100;
  int16_t TimeModeDefault = 0;

private:
  // Selections read from files stay inside their tables.
  void BoundSelections();
};

}  // namespace lumivex
