// Small hand-made acquired records for the tests of the result side.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "TAcqTrace.h"

inline void FillSegment(TAcqSegment& seg, int32_t start, int32_t step, std::initializer_list<uint32_t> samples)
{
  seg.start = start;
  seg.step = step;
  seg.count = static_cast<int32_t>(samples.size());
  seg.Allocate();
  int32_t i = 0;
  for (uint32_t v : samples)
    seg.samples[i++] = v;
}

inline std::vector<uint32_t> SamplesOf(const TAcqSegment& seg)
{
  std::vector<uint32_t> out;
  for (int32_t i = 0; seg.samples && i < seg.count; ++i)
    out.push_back(seg.samples[i]);
  return out;
}

// A record with only a main segment.
inline void MakeMain(TAcqTrace& t, int32_t start, int32_t step, std::initializer_list<uint32_t> samples)
{
  FillSegment(t.segMain, start, step, samples);
}
