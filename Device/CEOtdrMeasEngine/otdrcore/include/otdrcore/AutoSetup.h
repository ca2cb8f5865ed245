// The auto set-up: measures with the steps of the model's step file until
// one shows the fibre end within that step's reach, then derives range,
// pulse and averaging from the fibre length and writes them for every laser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TSorData;

// The settings derived from a fibre length.
struct AutoSettings {
  int32_t RangeKm = 0;     // R
  int32_t Averages = 0;    // A
  int32_t PulseNs = 0;     // P
  int32_t RangeValue = 0;  // V = R x 1.6, or x 2.1 behind a reflective end, km
};

// d: fibre length (km); endReflectanceDb: the last event's reflectance.
AutoSettings DeriveAutoSettings(double d, double endReflectanceDb, bool multimode, bool lowGain);

// The shortest of the offered ranges longer than longerThan; 0 when none is.
double ShortestRangeHolding(const std::vector<double>& offered, double longerThan);

// The step trace of step n, a Windows path below the instrument's software
// folder.
std::u16string StepTracePath(int32_t n);

// Fibre length (km) at the last key event of a trace; 0 without events.
double FibreLengthAtLastEvent(const TSorData& trace);

bool AnyMultimodeLaserInUse();
int32_t StepWavelength();
bool HasUsableEvents(const TSorData& trace);

// 1 settings written; 0 a step found no fibre (too few events); -1 the step
// file could not be read, a step measurement failed, or the fibre end lies
// beyond every step's reach.
int32_t RunAutoSetup();
