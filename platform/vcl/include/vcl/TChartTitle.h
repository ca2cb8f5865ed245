// The title above a chart: its lines of text, centred; nothing is drawn
// while it is hidden or holds no text.
#pragma once

#include "vcl/TGraphicsObject.h"
#include "vcl/TStringList.h"

namespace vcl {

class TChartTitle : public TPersistent {
public:
  TChartTitle();
  TStrings* Text() { return &text_; }
  // All lines as one text.
  UnicodeString Caption() const;
  void SetCaption(const UnicodeString& caption);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  TFont* Font() { return &font_; }
  bool Shown() const;

  TNotifyEvent OnChange;

private:
  void Changed();
  TStringList text_;
  bool visible_ = true;
  TFont font_;
};

}  // namespace vcl
