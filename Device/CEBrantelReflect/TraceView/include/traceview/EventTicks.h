// Short vertical ticks through the active trace's curve at its events,
// numbered, and at the last event the fibre's length and end-to-end loss.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <vector>

class CEventsView;
class TLenUnit;
class TSorData;

struct EventTick {
  int32_t kind = 0;
  int32_t level = 0;     // 0.001 dB
  int32_t position = 0;  // 0.00001 km
  double distance = 0.0;
  double totalLoss = 0.0;  // dB, the last event only
  bool isLast = false;
  int32_t index = 0;
  int clientX = 0;
  int clientY = 0;
  bool labelled = false;
};

// The plot's visible window: distances in 0.00001 km, levels in 0.001 dB.
struct TickWindow {
  int32_t left = 0;
  int32_t right = 1;
  int32_t top = 0;
  int32_t bottom = 1;
};

class CCEMorvikReflectConfig;

class CEventTicks {
public:
  static constexpr int kHalfWidth = 8;
  static constexpr int kHalfHeight = 10;

  // The settings choose the labels' background.
  CEventTicks(TLenUnit* lenUnit, COLORREF tickColour, const CCEMorvikReflectConfig& config);
  CEventTicks(const CEventTicks&) = delete;
  CEventTicks& operator=(const CEventTicks&) = delete;
  ~CEventTicks();

  void Build(const CEventsView& eventsView, const TSorData& data);
  // extentBottom: the plot's full range bottom; levelOffset: the active
  // trace's offset, truncated; covered: the part of the client area under a
  // panel over the plot (the preview or the tool icons), where a label would
  // not be seen: a label there is drawn below it.
  void Draw(CDC& dc, const CRect& clientRect, const TickWindow& window, int32_t extentBottom, int32_t levelOffset,
            const CRect& covered = CRect(0, 0, 0, 0));
  const std::vector<EventTick>& Ticks() const { return ticks; }
  COLORREF GetTickColour() const { return tickColour; }
  void SetTickColour(COLORREF colour) { tickColour = colour; }

private:
  void DrawTick(const EventTick& tick, const CRect& covered);
  // How far a label's box moves down to clear the covered part (0 when it
  // lies elsewhere).
  static int BelowCovered(const CRect& box, const CRect& covered);

  CFont tickFont;
  std::vector<EventTick> ticks;
  CDC* dc = nullptr;
  TLenUnit* lenUnit;
  COLORREF tickColour;
  const CCEMorvikReflectConfig& config;
  CFont commonFont;
};
