// The module's calibration formulas on the unit description: receiver mode
// gains, gain steps, linearity, tail level, bias limits and scores, laser
// choice, default backscatter, and reading the description the hardware
// stores. They work on the shared TUnitOTDR.
#pragma once

#include <cstdint>

#include "otdr_unit/TUnitOTDR.h"

class TMeasDeviceRoot;

namespace unitformulas {

double GainSwitchFactor(const TUnitOTDR& u);
double GainStepDb(const TUnitOTDR& u);
double GainRatioFactor(const TUnitOTDR& u);
double ModeGain(const TUnitOTDR& u, int32_t mode, int32_t inDb, double w);
double CalibrateModeOffset(TUnitOTDR& u, double w, double measured);
int32_t SelectTemperatureSet(TUnitOTDR& u, double t);
double TailLevel(const TUnitOTDR& u, double w);
double LinearityGain(const TUnitOTDR& u, double x);
double LinearizedValue(const TUnitOTDR& u, double x);
float DefaultBackscatter(const TUnitOTDR& u);
int16_t ChooseLaserForRange(const TUnitOTDR& u, float length);
int16_t ChooseShortestWavelength(TUnitOTDR& u);
int32_t PwmLowLimit(const TUnitOTDR& u);
int32_t PwmHighLimit(const TUnitOTDR& u);
float ApdMatchScore(const TUnitOTDR& u, double x);

}  // namespace unitformulas

// Reads the description text from the device memory into the unit: above 0
// when it was read; 0 (check word wrong) or -1 (no "00" mark) change nothing.
int32_t ReadUnitFromDevice(TUnitOTDR& unit, TMeasDeviceRoot& device, int32_t mode);
