// The working state of one analysis request: the trace (not owned), the
// thresholds, the event candidates and the summary values of the detection.
#pragma once

#include <cstdint>

#include "TAutoEvent.h"
#include "TTH.h"
#include "sor/TQdArray.h"

class TSorData;

class TAutoAnalyzer {
 public:
  TAutoAnalyzer();
  ~TAutoAnalyzer() = default;
  TAutoAnalyzer(const TAutoAnalyzer&) = delete;
  TAutoAnalyzer& operator=(const TAutoAnalyzer&) = delete;

  TSorData* Trace = nullptr;  // not owned
  TTH Thresholds;
  TQdArray<TAutoEvent> Events;  // owned candidates, one per event

  // Summary values and working values set by the detection.
  int32_t PointCount = 0;
  double EndSlope = 0;          // dB/km
  double FibreAttenuation = 0;  // dB/km
  double FirstEdgeSlope = 20.0;
  double ResponseRate = 0;
  double RefHeight = 0;         // dB
  double PolarLevel = 0;        // dB
  double RiseTime = 0;          // 100 ps
  int32_t PulsePoints = 0;
  int32_t ZonePoints = 0;
  int32_t LongZonePoints = 0;
  double WalkStartDist = 0;     // km
  double EndDistance = 0;       // km
  double FrontDistance = 0;     // km
  double FloorLevel = 0;        // dB
  double FrontPeakLevel = 0;    // dB
  double FrontEndTime = 0;      // 100 ps
  double EndPeakLevel = 0;      // dB
  double DeadZone05 = 0;        // km
  double DeadZone01 = 0;        // km
  double LaunchLevel = 0;       // dB
  double LastLineLevel = 0;     // dB
  double DynamicRange = 0;      // dB
  double TotalLoss = 0;         // dB

  // Monitoring settings of one comparison, loaded from the base trace's
  // named parameters when a comparison starts; 0 until then.
  double EvtDetectDeltaCT = 0;    // dB/km
  double EvtSearchStep = 0;       // km
  double EvtDetectDeltaLen = 0;   // km
  double EvtRDetectDeltaLen = 0;  // km
  double AutoLT = 0;              // dB
  double AutoRT = 0;              // dB
  double AutoCT = 0;              // dB/km
  double AutoET = 0;              // dB
  double NoLinkDistance = 0;      // km
  double NoLinkDeltaDB = 0;       // dB
  double EventRT = 0;             // dB
  bool CorrectMarkers = false;
  double EvtChangeLT = 0;         // dB
  double EvtChangeCT = 0;         // dB/km
  double EvtChangeET = 0;         // dB
};
