// Closed formulas of the event measures.
#pragma once

// Root mean square of a straight ramp from a to a - x y.
double RampRms(double a, double x, double y);
// 5 log10(a b + 1 - a^2 q); 0 when a b <= 0 or the argument is not positive.
double ReflectionHeightTerm(double a, double b, double q);
// (1 - 10^(-0.2 a b)) x (a / u) x (1 - exp(-u / a)), u = 5/6 x min(a, q);
// the limits 0 for a = 0 and the rise alone for u = 0.
double PulseResponse(double a, double b, double q);
void SwapValues(double& a, double& b);
