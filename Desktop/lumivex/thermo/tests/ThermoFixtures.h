// Small hand-made traces for the temperature computations' tests.
#pragma once

#include <cstdint>
#include <memory>

#include "sor/TSorData.h"

// n points 1 m apart (GI 1.468, 100 ns pulse), every level `level` dB, unit
// temperature 25 deg C.
inline std::unique_ptr<TSorData> MakeFlatTrace(int32_t n, double level)
{
  auto t = std::make_unique<TSorData>();
  TSorBlockFixedParameters& fp = *t->FixedParameters;
  fp.SetPulseWidthsCount(1);
  fp.PWU[0] = 100;
  fp.DS[0] = 489670;  // 48.967 x 100 ps a point: 1 m at GI 1.468
  fp.NPPW[0] = n;
  fp.GI = 146800;
  TSorBlockDataPoints1SF& g = *t->DataPoints->FirstGroup();
  g.SF = 1000;
  g.Points.assign(static_cast<size_t>(n), 0);
  t->DataPoints->Levels.assign(static_cast<size_t>(n), 0.0f);
  for (int32_t i = 0; i < n; ++i)
    t->DataPoints->SetLevel(i, level);
  t->ZRVParameters->TEMP = 29815;
  return t;
}

// Temperature (deg C) of point i of a temperature trace, which holds the
// level -T.
inline double TemperatureOf(const TSorData& t, int32_t i) { return -t.DataPoints->GetLevel(i); }

inline TSorBlockKeyEvents1E* AddEvent(TSorData& t, int32_t ept, int32_t ml0, int32_t ml1, const char* code)
{
  auto* e = new TSorBlockKeyEvents1E();
  e->EPT = ept;
  e->ML0 = ml0;
  e->ML1 = ml1;
  e->EC = code;
  t.KeyEvents->Events.Add(e);
  t.KeyEvents->TNKE = static_cast<int16_t>(t.KeyEvents->Events.Count());
  return e;
}
