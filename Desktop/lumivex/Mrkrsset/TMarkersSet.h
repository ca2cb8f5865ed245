// The ordered markers of a trace view. The set creates and frees them; each
// knows its index in the set.
#pragma once

#include <memory>
#include <vector>

#include "Marker/TMarker.h"

class TMarkersSet : public TPersistent {
public:
  TMarkersSet() = default;
  explicit TMarkersSet(int count) { SetMarkersCount(count); }
  ~TMarkersSet() override { SetMarkersCount(0); }

  void SetMarkersCount(int n);
  int GetMarkersCount() const { return static_cast<int>(Items.size()); }
  TMarker* GetMarker(int i) const;
  // The nearest visible marker above or below index i, or none.
  TMarker* GetNextMarker(int i) const;
  TMarker* GetPrevMarker(int i) const;
  // The visible marker within tolerance of position whose line covers row y;
  // the shortest wins, then the lowest index.
  TMarker* FindMarkerAtPosition(int position, int tolerance, int y) const;
  void SetReadyForDrawing();

  bool ReadyForDrawing = false;

private:
  std::vector<std::unique_ptr<TMarker>> Items;
};
