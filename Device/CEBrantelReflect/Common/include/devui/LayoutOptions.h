// Anchoring rules of one laid-out control, in pixels of the reference
// layout, with the control's reference rectangle.
#pragma once

#include <afxwin.h>

#include <array>
#include <bitset>

enum LayoutOption {
  MinWidth = 0,
  MaxWidth,
  MinHeight,
  MaxHeight,
  AspectRatio,
  MinLeft,
  MaxLeft,
  MinTop,
  MaxTop,
  LeftOffset,
  TopOffset,
  RightOffset,
  BottomOffset,
  LeftAnchor,
  TopAnchor,
  RightAnchor,
  BottomAnchor,
  CenterX,
  CenterY,
  LayoutOptionCount
};

class LayoutOptions {
public:
  LayoutOptions() { SetDefaults(); }
  void SetDefaults();

  // An index outside the options is refused with false.
  bool IsSet(int index) const;
  bool Set(int index, int value);
  bool Get(int index, int& value) const;

  // Digits of the AspectRatio value: ratio = value × 10^-precision.
  int precision = 3;
  // Empty: the control's current rectangle.
  RECT rect{0, 0, 0, 0};

private:
  std::bitset<LayoutOptionCount> set_;
  std::array<int, LayoutOptionCount> values_{};
};

// The control keeps its current window size.
void FixLayoutSizeToWindow(const CWnd& control, LayoutOptions& options);
