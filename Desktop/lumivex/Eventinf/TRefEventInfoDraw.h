// The event information of the current trace in the trace view: a mark at
// each shown key event with its loss, reflectance and distance, the
// attenuation of the span before it, and the maker's sections with their
// ends and attenuation. Built once per trace change, drawn on every paint;
// a label is drawn only where it fits and no earlier label is in the way.
#pragma once

#include <memory>
#include <vector>

#include <vcl.h>

#include "TEventInfoItem.h"

class TRef;

class TRefEventInfoDraw {
public:
  TRefEventInfoDraw();
  TRefEventInfoDraw(const TRefEventInfoDraw&) = delete;
  TRefEventInfoDraw& operator=(const TRefEventInfoDraw&) = delete;

  void Init(TCanvas* canvas, TColor eventsInfoColor, TColor sectionsInfoColor);
  void Build(TRef* trace, double yScale);
  // reserved: what the box writes there itself (the grid's numbers); no
  // label is drawn over it.
  void Draw(const TRect& clientRect, const TRect& valueRect, const TRect& borderRect, int yTop,
            const std::vector<TRect>& reserved = {});
  void Clear() { items_.clear(); }

  int Count() const { return static_cast<int>(items_.size()); }
  const TEventInfoItem& Item(int i) const { return *items_[i]; }

  TColor EventsInfoColor = 0;
  TColor SectionsInfoColor = 0;

private:
  bool IsPlaceFree(int index, const std::vector<TRect>& reserved);
  // Where the item's mark and each of its labels are drawn.
  std::vector<TRect> DrawnBoxes(const TEventInfoItem& item);
  // Where its texts alone are written, the upright distance included.
  std::vector<TRect> TextBoxes(const TEventInfoItem& item);
  int TextWidth(TFont* font, const char* text);
  void DrawItem(const TEventInfoItem& item);
  void DrawEvent(const TEventInfoItem& item);
  void DrawEventSpan(const TEventInfoItem& item);
  void DrawSectionBoundary(const TEventInfoItem& item);
  void DrawSectionAttenuation(const TEventInfoItem& item);
  void Text(TFont* font, UINT align, int x, int y, const char* text);
  const char* Level(double value);
  const char* Distance(double km);
  const char* AttenuationText(double dbPerKm);

  std::vector<std::unique_ptr<TEventInfoItem>> items_;
  TCanvas* canvas_ = nullptr;
  char label_[64] = {};
  char number_[64] = {};
  TFont eventsFont_;
  TFont sectionsFont_;
  TFont eventsVerticalFont_;
  TFont sectionsVerticalFont_;
};
