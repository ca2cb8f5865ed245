// The marks of a series: a small text above every point (the point's label,
// else its Y value).
#pragma once

#include "vcl/TGraphicsObject.h"

namespace vcl {

class TSeriesMarks : public TPersistent {
public:
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  TFont* Font() { return &font_; }

  TNotifyEvent OnChange;

private:
  bool visible_ = false;
  TFont font_;
};

}  // namespace vcl
