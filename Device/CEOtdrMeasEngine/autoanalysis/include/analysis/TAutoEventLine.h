// The lead-in line of an event candidate: its slope in dB/km and its level
// at a distance.
#pragma once

#include "analysis/TAutoEvent.h"

// (StartLevel - LeadEndLevel) / (LeadEndDist - StartDist); 0 for a section
// of no length.
inline double LeadInSlope(const TAutoEvent& e)
{
  const double span = e.LeadEndDist - e.StartDist;
  return span != 0 ? (e.StartLevel - e.LeadEndLevel) / span : 0.0;
}

// StartLevel + (StartDist - x) x slope.
inline double LeadInLineAt(const TAutoEvent& e, double x) { return e.StartLevel + (e.StartDist - x) * LeadInSlope(e); }
