// Measured values of key events from their markers: the lead-in slope
// (ACI), the loss (EL), the reflectance (ER) and the first code character,
// and the reflection formulas the event search shares. Times in 100 ps,
// levels and heights in dB, pulse widths in ns, BC = -BC x 0.1 dB.
#pragma once

#include "sor/TSorData.h"

double ReflectanceFromHeight(double h, double pw, double bc);
double HeightFromReflectance(double r, double pw, double bc);
// Smallest height that makes a peak at level a reflective.
double ReflectionHeightThreshold(const TSorData& trace, double a);
double HeightFromReflectanceAt(const TSorData& trace, double t, double r);
double PeakHeightWithAttenuation(const TSorData& trace, double t, double r, double attenuation);
// Factor in (0, 1] for heights when the receiver bandwidth is known.
double PulseResponseFactor(TSorData& trace, double t);
double ReflectanceAt(TSorData& trace, double t, double h);
double ReflectanceBetween(TSorData& trace, double tRef, double tPeak);
// BC when no point beats the level at the earlier time.
double CalcPeakReflectance(TSorData& trace, double t1, double t2);
double ReflectanceOfPulseStep(TSorData& trace, int32_t p, double l0, int32_t q, double la, double ld);
double ReflectanceFromPulseExcess(TSorData& trace, int32_t p, double h, double a1, double a2, double g);
double CalcEventReflectanceMin(TSorData& trace, TSorBlockKeyEvents1E& e, double hMin);
bool IsReflectionHigherThan(TSorData& trace, TSorBlockKeyEvents1E& e, double x);

double CalcEventSlope(TSorData& trace, TSorBlockKeyEvents1E& e);
void CalcEventLoss(TSorData& trace, TSorBlockKeyEvents1E& e);
int32_t CalcEventReflectance(TSorData& trace, TSorBlockKeyEvents1E& e);
int32_t CalcEventReflectanceWithLoss(TSorData& trace, TSorBlockKeyEvents1E& e, double loss);
void MoveReflectionMarkers(TSorData& trace, TSorBlockKeyEvents1E& e);
void RecalcEndEvent(TSorData& trace, TSorBlockKeyEvents1E& e);
// mode 1 (after a user edit) may move EPT and ML2 of a reflection; 0 never.
int32_t RecalcEvent(TSorData& trace, TSorBlockKeyEvents1E& e, int32_t mode);
int32_t CalcAllEvents(TSorData& trace, TSorBlockKeyEvents& events);
