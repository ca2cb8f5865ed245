// One measuring marker of the trace plot: a distance, a vertical line drawn
// with XOR straight onto the plot (drawing twice erases it), an optional
// distance label, move arrows while it is being moved, and two messages to
// its owner: WM_USER+2 before it is drawn at a new place, WM_USER+1 after
// its position changed.
#pragma once

#include <afxwin.h>

#include <cstdint>

class CMarker {
public:
  static constexpr UINT kRedrawMessage = WM_USER + 2;
  static constexpr UINT kMovedMessage = WM_USER + 1;

  explicit CMarker(CWnd* owner);
  CMarker(const CMarker&) = delete;
  CMarker& operator=(const CMarker&) = delete;
  ~CMarker();

  void SetPen(const CPen& pen);
  void Draw();
  void Paint();
  void Redraw();
  void SetVisible(bool visible);
  void SetPosition(int32_t p);

  bool active = false;
  CDC* dc = nullptr;
  bool inView = false;
  int x = -1;
  int traceY = -1;
  int lineTop = -1;
  int lineBottom = -1;
  int labelX = 0;
  int labelSide = 0;
  int labelRow = 0;
  bool showLabel = false;
  bool notifyMove = true;
  int labelWidth = 54;
  int labelHeight = 12;
  bool attached = false;
  int id = 0;
  CWnd* owner;
  bool tracePointFlag = false;
  int shortLength = 0;
  CPen pen;
  int32_t position = 0;  // 0.00001 km
  bool shown = false;
  bool showArrows = false;
  RECT labelRect{0, 0, 0, 0};
  CFont labelFont;
  // The set's one-pixel trace-point pen (not owned).
  const CPen* tracePointPen = nullptr;
  // Whether the label frame is drawn for the dark background.
  bool invertedBackground = false;

private:
  void DrawArrows();
  void DrawLabel();
};
