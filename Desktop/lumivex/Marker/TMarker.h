// One marker of the trace view: a vertical line at an X position, drawn with
// an exclusive-or pen so that drawing it again at the cached geometry erases
// it without repainting what lies beneath.
#pragma once

#include <functional>

#include <vcl.h>

#include "TIntersection.h"

class TMarker;

using TMarkerPositionEvent = std::function<void(TMarker* Marker, long Position)>;
using TMarkerPaintDataEvent =
    std::function<void(TMarker* Marker, TCanvas*& Canvas, int& X, int& Y, int& Top, int& Bottom)>;

class TMarker : public TPersistent {
public:
  TMarker();

  long GetPosition() const { return Position; }
  void SetPosition(long p);
  bool GetVisible() const { return Visible; }
  void SetVisible(bool v);
  void Show();
  void Hide();
  void Paint();
  void Draw();
  bool AskForPaintData();
  void SetReadyForDrawing() { ReadyForDrawing = true; }
  bool IsMoving() const { return Moving; }
  void SetPen(TPen* pen) { Pen.Assign(pen); }

  bool ShowIntersection = false;
  int Height = 0;                         // 0: the whole client height
  TIntersection* Intersection = nullptr;  // shared, not owned
  TPen Pen;
  bool Split = false;
  int SplitDivisor = 4;
  TMarkerPositionEvent OnPositionChanged;
  TMarkerPaintDataEvent OnNeedPaintData;
  bool ReadyForDrawing = false;
  int Index = 0;
  // Geometry of the last paint-data answer, reused to erase.
  TCanvas* Canvas = nullptr;
  int X = -1;
  int Y = -1;
  int Top = -1;
  int Bottom = -1;

private:
  long Position = 0;
  bool Visible = false;
  bool Moving = false;
};
