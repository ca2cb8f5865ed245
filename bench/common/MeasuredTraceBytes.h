// The file of a measured trace of n points with a few events and a
// landmark, as the benchmarks of the trace file read, write and dump it.
#pragma once

#include <cstdint>
#include <vector>

#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace bench {

inline std::vector<uint8_t> MeasuredTraceBytes(int32_t n)
{
  TSorData trace;
  trace.FixedParameters->SetPulseWidthsCount(1);
  trace.FixedParameters->PWU[0] = 1000;
  trace.FixedParameters->DS[0] = 50000;
  trace.FixedParameters->NPPW[0] = n;
  trace.FixedParameters->GI = 146800;
  auto& points = trace.DataPoints->FirstGroup()->Points;
  points.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    points[static_cast<size_t>(i)] = static_cast<uint16_t>(2000 + (i / 4) % 30000 + (i * 7919) % 97);
  for (int k = 0; k < 8; ++k) {
    auto* event = new TSorBlockKeyEvents1E();
    event->EN = static_cast<int16_t>(k + 1);
    event->EPT = 10000 * k;
    trace.KeyEvents->Events.Add(event);
  }
  trace.KeyEvents->TNKE = 8;
  trace.LinkParameters->Landmarks.Add(new TSorBlockLinkParamLandmark());
  trace.LinkParameters->TNL = 1;
  TSorFile out("mw");
  trace.Write(out);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize());
}

}  // namespace bench
