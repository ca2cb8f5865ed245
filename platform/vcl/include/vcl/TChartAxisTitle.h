// The title of a chart axis: a caption drawn beside the axis labels (turned
// by Angle: 0, 90, 180 or 270 degrees counter-clockwise; the left axis's
// default is 90).
#pragma once

#include "vcl/TGraphicsObject.h"
#include "vcl/UnicodeString.h"

namespace vcl {

class TChartAxisTitle : public TPersistent {
public:
  explicit TChartAxisTitle(int angle) : angle_(angle) {}
  const UnicodeString& Caption() const { return caption_; }
  void SetCaption(const UnicodeString& caption);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  int Angle() const { return angle_; }
  void SetAngle(int degrees);
  TFont* Font() { return &font_; }
  // Drawn only when visible and not empty.
  bool Shown() const { return visible_ && !caption_.IsEmpty(); }

  TNotifyEvent OnChange;

private:
  void Changed();
  UnicodeString caption_;
  bool visible_ = true;
  int angle_;
  TFont font_;
};

}  // namespace vcl
