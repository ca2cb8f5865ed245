// Synthetic sets of the temperature tests: data files, profiles, and the
// points a comparison with the truth leaves out.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "AntiStokesSet.h"

inline std::string ReadThermoData(const std::string& name)
{
  std::ifstream in(std::string(THERMO_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline TemperatureProfile ThermoProfile(const std::string& name)
{
  TemperatureProfile p;
  std::string error;
  EXPECT_TRUE(ParseTemperatureProfile(ReadThermoData(name), p, error)) << error;
  return p;
}

// Points near an event (the pulse before it, its decay after it) or a zone
// edge, widened by `extra` points.
inline bool NearEventOrEdge(const AntiStokesSet& set, int32_t i, double extra)
{
  const double w = 2 * set.halfPulsePoints + extra;
  for (int32_t e : set.eventPoints)
    if (i >= e - w && i <= e + 2 * w)
      return true;
  for (size_t j = 1; j < set.truth.size(); ++j)
    if (set.truth[j] != set.truth[j - 1] && std::fabs(static_cast<double>(i) - static_cast<double>(j)) <= w)
      return true;
  return false;
}
