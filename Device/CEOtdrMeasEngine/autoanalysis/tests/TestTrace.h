// Small traces built in memory for the analysis tests: one pulse-width
// group, levels set exactly as given.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "sor/TSorData.h"

namespace analysis_test {

// spacing: DS, time units per 10,000 points (10000 gives one time unit per point).
inline std::unique_ptr<TSorData> MakeTrace(const std::vector<float>& levels, int32_t spacing = 10000,
                                           int16_t pulse = 10)
{
  auto trace = std::make_unique<TSorData>();
  TSorBlockFixedParameters& fp = *trace->FixedParameters;
  fp.SetPulseWidthsCount(1);
  fp.PWU[0] = pulse;
  fp.DS[0] = spacing;
  fp.NPPW[0] = static_cast<int32_t>(levels.size());
  fp.GI = 146800;
  fp.AO = 0;
  fp.FPO = 0;
  auto* group = new TSorBlockDataPoints1SF();
  group->SF = 1000;
  for (float level : levels)
    group->Points.push_back(static_cast<uint16_t>(std::lround(-level * 1000)));
  trace->DataPoints->Groups.Clear();
  trace->DataPoints->Groups.Add(group);
  trace->DataPoints->Levels = levels;
  return trace;
}

// A straight line: level(i) = a - s x i.
inline std::vector<float> Line(int32_t n, float a, float s)
{
  std::vector<float> v;
  for (int32_t i = 0; i < n; ++i)
    v.push_back(a - s * static_cast<float>(i));
  return v;
}

}  // namespace analysis_test
