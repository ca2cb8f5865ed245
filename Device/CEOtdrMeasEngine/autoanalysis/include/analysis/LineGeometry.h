// Line geometry for approximation lines and the transition model between
// two fibre slopes.
#pragma once

#include <cstdint>

// Line through two points; slope 0 and intercept y1 when the points share
// an x or a y.
void CalcLineCoefficients(double x1, double y1, double x2, double y2, double& slope, double& intercept);
// Clips the segment (x1 <= x2) to the rectangle: 1 with the clipped end
// points written back, 0 when no part of it lies inside.
int32_t ClipLineToRect(double& x1, double& y1, double& x2, double& y2, double xmin, double ymin, double xmax,
                       double ymax);
// Linear power of the transition from slope s1 to slope s2 over a span of d
// points, at position e (points from the span's start), after an offset a.
double TransitionModel(double a, float s1, float s2, int32_t d, int32_t e);
// Level change in dB from the span's start: -5 x log10 of the model inside
// the span (0 where it is not positive), the slope's own line outside it.
double CalcTransitionLevel(double a, float s1, float s2, int32_t d, int32_t e);
// (1 - 10^(-w e / 5)) x (w / g) x (1 - exp(-g / w)), g = 5/6 x min(w, s).
double CalcPulseResponseFactor(double w, double e, double s);
