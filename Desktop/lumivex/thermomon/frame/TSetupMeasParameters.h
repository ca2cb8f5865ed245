// A measurement parameter set without a form, over an instrument: the
// values of a trace chosen from what the instrument offers and written to
// its parameter file.
#pragma once

#include "TOTDR.h"
#include "sor/TSorData.h"

class TSetupMeasParameters {
public:
  static constexpr int ValueNotOffered = 878;
  static constexpr int NoSuchLaser = 879;
  static constexpr int NoMakerParameters = 880;

  explicit TSetupMeasParameters(TOTDR* otdr) : otdr(otdr) {}

  void Prepare() {}
  // The instrument's lasers; the first is selected.
  void FillLists();
  // 0 when done, else one of the codes above.
  int SetFromTrace(const TSorData* trace);
  // Writes the parameter file from the current choices.
  void Apply(int mode);

private:
  TOTDR* otdr;
  TOTDRParameters current;
};
