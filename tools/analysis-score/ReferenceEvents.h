// What the analysis of a trace is scored against: the true events of a
// synthetic trace (its truth file) or the events another maker's software
// stored in a real trace.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

class TSorData;

inline constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();
inline constexpr double NoReflectance = -std::numeric_limits<double>::infinity();

struct ReferenceEvent {
  std::string kind;         // splice, connector, mechanical, bend, end, break; "maker" for stored events
  double positionM = 0;     // leading edge, metres as the trace shows them
  double stepDb = NoValue;  // apparent step of the backscatter (what one direction measures)
  double reflectanceDb = NoReflectance;
  double levelDb = NoValue;  // backscatter level just before the event (5 log10 scale)
  bool terminal = false;     // end or break
  bool saturated = false;    // the reflection clips the receiver
  double snrDb = NoValue;    // level above the one-point noise (5 log10 scale)
  double gapBeforeM = 0;     // to the previous return (front, event or ghost)
  double gapAfterM = 0;      // to the next one (infinite for the last)
  bool isolated = false;     // far enough from its neighbours to measure it alone

  bool Reflective() const { return reflectanceDb > NoReflectance; }
};

struct ReferenceSet {
  std::string name;
  bool fromMaker = false;  // the events another maker stored, not a truth file
  double spacingM = 0;
  double pulseNs = 0;
  double pulseM = 0;         // one-way length of the pulse
  double noiseDb = NoValue;  // 5 log10 of the averaged noise (span units)
  double saturationDb = 0;   // level at which the receiver clips
  double frontReflectanceDb = NoReflectance;
  bool frontSaturated = false;
  double endToEndLossDb = NoValue;     // apparent loss from the front to the end
  std::vector<ReferenceEvent> events;  // in order; the front is not one of them, the end is the last
  std::vector<double> ghostsM;
};

// The truth file that sorgen writes beside a trace; the trace gives the
// saturation of each reflection. False with a message on a malformed line.
bool ParseTruth(const std::string& text, const TSorData& trace, ReferenceSet& out, std::string& error);

// The key events stored in a trace (before it is analysed again). The
// first key event is taken as the front; events the trace does not show
// (beyond its points, or in the noise) are left out.
ReferenceSet ReferenceFromStoredEvents(const TSorData& trace, const std::string& name);

// Distance within which two returns disturb each other's measurement.
double IsolationDistanceM(double pulseM);

// Distance (m) of a trace time (100 ps), the user offset taken off.
double TraceTimeToMetres(const TSorData& trace, double t);
