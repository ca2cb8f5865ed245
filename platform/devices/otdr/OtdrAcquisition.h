// The acquisition settings of the simulated OTDR: what the pulse, the
// receiver and the converter do with the light coming back from a link.
// Levels are fractions of the receiver's span (full scale minus the dark
// level); times are one-way times in ns from the front connector.
#pragma once

#include <cstdint>

// Speed of light used throughout the system, m/ns.
inline constexpr double OtdrSpeedOfLightMPerNs = 0.2997925;

struct OtdrAcquisition {
  double wavelengthNm = 1550.0;
  double pulseWidthNs = 100.0;   // optical pulse duration (round trip)
  double sampleSpacingNs = 5.0;  // one-way time between points
  double startNs = 0.0;          // one-way time of the first point
  int32_t points = 20000;
  int32_t averages = 1024;  // shots summed into the curve
  // Power of the launched pulse in span units: a reflection of R dB at the
  // front returns pulsePower x 10^(R/10).
  double pulsePower = 1000.0;
  double darkLevel = 0.05;         // fraction of full scale with no light
  double noiseSigma = 0.002;       // receiver noise of one shot, span units
  double bandwidthMHz = 0.0;       // receiver bandwidth (one pole); 0 unlimited
  double saturation = 1.0;         // the receiver clips here, span units
  double recoveryAmplitude = 0.0;  // overload tail per unit of overdrive
  double recoveryTimeNs = 0.0;     // its decay time (real time)
  int32_t converterCodes = 4095;   // converter full scale, codes per shot
  uint64_t seed = 1;
  // A fixed pattern on the backscatter power, the same in every shot (so
  // averaging leaves it): the coherent-fading ripple of real fibre, rms dB
  // on the 5 x log10 scale correlated over rippleLengthNs of one-way time,
  // and a slow wander of the fibre's scattering, likewise. 0: none.
  double rippleDb = 0.0;
  double rippleLengthNs = 0.0;
  double wanderDb = 0.0;
  double wanderLengthNs = 0.0;
};

// Pulse power for which the backscatter at the start of a fibre of
// coefficient backscatterDb lies at launchLevelDb (5 x log10 of span).
double PulsePowerForLaunchLevel(double launchLevelDb, double backscatterDb, double pulseWidthNs);
