// One mark or label of the event information, anchored in the trace box's
// own units; Draw fills in the pixel anchor and whether the label fits.
#pragma once

enum TEventInfoKind { eikEvent = 0, eikEventSpan = 1, eikSectionBoundary = 2, eikSectionAttenuation = 3 };

struct TEventInfoItem {
  int Kind = eikEvent;
  int Value = 0;      // trunc(level in dB x yScale)
  long Position = 0;  // trunc(distance in km x 100000)
  double Attenuation = 0;
  double Reflectance = 0;
  double DistanceKm = 0;
  int IsEnd = 0;
  int IsSaturated = 0;
  int IsStart = 0;
  int X = 0;
  int Y = 0;
  int Shown = 0;
};

// Half-width in pixels of an item's label box; every box reaches 10 pixels
// above and below its anchor.
int EventInfoHalfWidth(int kind);
