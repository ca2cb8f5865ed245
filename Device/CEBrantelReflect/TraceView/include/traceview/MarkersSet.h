// The five markers of the trace plot (a, A, c, B, b by id 0..4): kept in
// order along the distance axis at least 3 pixels apart, moved singly or
// together, hit-tested under the stylus, and placed on the screen from the
// plot's visible window.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "traceview/Marker.h"

class CTracePlotCtrl;
struct SchemePens;

class CMarkersSet {
public:
  static constexpr int kMarkersCount = 5;

  CMarkersSet(SchemePens* pens, CTracePlotCtrl* plot);
  CMarkersSet(const CMarkersSet&) = delete;
  CMarkersSet& operator=(const CMarkersSet&) = delete;
  ~CMarkersSet();

  void SetMarkersCount();
  CMarker* GetMarker(int i) const;
  CMarker* GetActiveMarker() const;
  void SetAllActive(bool active);
  // -1 makes every marker active.
  void SetActiveMarker(int i);
  CMarker* GetPrevShown(int i) const;
  CMarker* GetNextShown(int i) const;
  int GetShownCount() const;
  // Distance of 3 pixels at the current zoom, in position units.
  int32_t MinimumSpacing() const;
  bool IsPlaceFree(int i, int32_t p, int& blockingId) const;
  void UpdateMarkerGeometry(int i);
  CMarker* FindMarkerAt(int32_t p, int32_t tolerance, int y) const;
  void MoveMarker(int i, int32_t p);
  void MoveMarkerBy(int i, int32_t delta);
  void MoveAllBy(int32_t d);
  // A tap at p: the marker reached from the active one (walking right while
  // p >= position - 3 px, then left while p <= position + 3 px); -1 and
  // result 0 when p lies outside the range; result 1 when none was reached.
  int FindReachedMarker(int activeIndex, int32_t p, int& reached) const;
  void SetDrawContext(CDC* dc, bool showArrows);

  SchemePens* pens;
  CTracePlotCtrl* plot;
  std::vector<std::unique_ptr<CMarker>> markers;
  CPen sharedPen;
  int32_t viewBegin = 0;
  int32_t viewEnd = 100;
  int32_t minPosition = 0;
  int32_t maxPosition = 100;
  int32_t viewTop = 0;
  int32_t viewBottom = 30;
  int32_t fullTop = 0;
  int32_t fullBottom = 30;
  bool stylus = false;
  bool dragging = false;
  int draggedIndex = -1;

private:
  bool PushAllowed(const CMarker* m, const CMarker* q) const;
};
