// The event icons along the bottom edge of the trace view, one of them
// highlighted by an exclusive-or frame; a click on an icon selects it.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <vcl.h>

#include "TRefEventMark.h"

class TMarkersBox;

enum TRefEventMarkAlign { emaLeft, emaRight, emaCenter };

using TRefEventMarkSelectedEvent = std::function<void(int Mark, bool& CanDraw)>;

class TRefEventBar : public TPersistent {
public:
  TRefEventBar() = default;
  ~TRefEventBar() override;

  void Assign(TPersistent* Source) override;
  // The bar owns the mark from now on.
  void AddMark(std::unique_ptr<TRefEventMark> mark) { EventList.push_back(std::move(mark)); }
  int GetMarksCount() const { return static_cast<int>(EventList.size()); }
  TRefEventMark* GetMark(int i) const;
  void ClearEventList();
  void SetVisiblePos(int min, int max)
  {
    VisiblePosMin = min;
    VisiblePosMax = max;
  }
  int PosToPix(int position) const;
  int PixToPos(int x) const;
  TRect GetEventMarkRect(int index) const;
  void EventMarkPaint(int index);
  void XorSelectionForMark(int index);
  static std::array<TPoint, 5> RectToPolyline(const TRect& r);
  void SetActiveMark(int index);
  int GetActiveMark() const { return ActiveMark; }
  void Paint();
  bool DoMouseDown(TMouseButton Button, int X, int Y);

  TColor ActiveMarkColor = static_cast<TColor>(255);
  TColor MarkColor = static_cast<TColor>(0);
  TRefEventMarkAlign MarkAlign = emaLeft;
  int Height = 16;
  TImageList* ImageList = nullptr;  // not owned
  bool Visible = false;
  TMarkersBox* Box = nullptr;  // drawn on; not owned
  TRefEventMarkSelectedEvent OnEventMarkSelected;

private:
  int ClientWidth() const;
  int ClientHeight() const;

  int ActiveMark = -1;
  // A selection made from inside this bar's selection handler only replaces
  // the pending index.
  int PendingMark = -1;
  bool SelectionBusy = false;
  int VisiblePosMin = 0;
  int VisiblePosMax = 0;
  std::vector<std::unique_ptr<TRefEventMark>> EventList;
};
