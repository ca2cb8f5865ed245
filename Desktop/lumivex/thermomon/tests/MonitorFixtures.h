// Synthetic temperature traces for the monitoring tests: a fibre at a base
// temperature with hot sections of known place, key events at known points.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Opentraces/TRef.h"
#include "ThermoTrace.h"
#include "sor/TSorData.h"
#include "standin/clock.h"
#include "standin/path.h"
#include "vcl/TApplication.h"
#include "vcl/TThread.h"

// 50 time units a point: 1.02109 m at GI 1.468.
constexpr int32_t kPointTime = 50;

struct HotSection {
  int first, last;  // points, both included
  double t;         // deg C
};

inline std::unique_ptr<TSorData> MakeTemperatureTrace(int n, double base, const std::vector<HotSection>& hot = {},
                                                      int pulseNs = 100)
{
  auto t = std::make_unique<TSorData>();
  t->CreateBlocks();
  TSorBlockFixedParameters& fp = *t->FixedParameters;
  fp.SetPulseWidthsCount(1);
  fp.PWU[0] = static_cast<int16_t>(pulseNs);
  fp.DS[0] = kPointTime * 10000;
  fp.NPPW[0] = n;
  fp.GI = 146800;
  TSorBlockDataPoints1SF& g = *t->DataPoints->FirstGroup();
  g.SF = 10000;
  g.Points.assign(static_cast<size_t>(n), 0);
  t->DataPoints->Levels.assign(static_cast<size_t>(n), 0.0f);
  for (int i = 0; i < n; ++i) {
    double v = base;
    for (const HotSection& h : hot)
      if (i >= h.first && i <= h.last)
        v = h.t;
    // A temperature trace holds the level -T: the raw point is -T in
    // hundredths as a signed 16-bit value.
    const auto raw = static_cast<int16_t>(std::trunc(-v * 100));
    g.Points[static_cast<size_t>(i)] = static_cast<uint16_t>(raw);
    t->DataPoints->Levels[static_cast<size_t>(i)] = static_cast<float>(raw * 0.01);
  }
  t->ZRVParameters->TYP = "TC";
  return t;
}

inline TSorBlockKeyEvents1E* AddEventAt(TSorData& t, int point, const char* comment = " ")
{
  auto* e = new TSorBlockKeyEvents1E();
  e->EPT = point * kPointTime;
  e->ML0 = e->ML1 = e->EPT;
  e->EC = "0F9999";
  e->CMT = comment;
  t.KeyEvents->Events.Add(e);
  t.KeyEvents->TNKE = static_cast<int16_t>(t.KeyEvents->Events.Count());
  return e;
}

// km of a point of these traces.
inline double PointKm(int i) { return 299792.5 / 1.468 * 1e-10 * kPointTime * i; }

inline void WriteText(const std::filesystem::path& host, const std::string& text)
{
  std::filesystem::create_directories(host.parent_path());
  std::ofstream(host, std::ios::binary) << text;
}

// Handles what waits in the thread's queue.
inline void Pump()
{
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  vcl::CheckSynchronize();
}

inline std::filesystem::path ArtifactsFolder()
{
  const char* b = std::getenv("PROJECT_BINARY_DIR");
  std::filesystem::path p = std::filesystem::path(b ? b : ".") / "artifacts" / "thermomon";
  std::filesystem::create_directories(p);
  return p;
}
