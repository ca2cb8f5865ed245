// One event candidate of the detection with its lead-in fibre section.
// Distances in km, levels in dB.
#pragma once

struct TAutoEvent {
  double StartDist = 0;       // start of the lead-in section; negative: no event found
  double LeadEndDist = 0;     // end of the lead-in section
  double EventDist = 0;       // event position
  double StartLevel = 0;      // level at StartDist
  double LeadEndLevel = 0;    // level at LeadEndDist
  double EventLineLevel = 0;  // lead-in line's level at EventDist (event builder)
  double Loss = 0;            // event loss
  double PeakLevel = 0;       // highest level of the event
  double EndDist = 0;         // end marker of the event
  char Kind = 0;              // detector kind letter; 0 = not set

  double GetLeadSpan() const { return LeadEndDist - StartDist; }
  double GetLeadDrop() const { return StartLevel - LeadEndLevel; }
  // The lead-in line extended to EventDist; a flat line when the span is 0.
  double GetLeadLevelAtEvent() const;
  void ClearKind()
  {
    Kind = 0;
    EventLineLevel = 0;
  }
};
