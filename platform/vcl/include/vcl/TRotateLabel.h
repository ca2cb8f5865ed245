// A label whose text is turned by an escapement angle (degrees, counter-
// clockwise). AutoSize fits the bounds to the turned text: at 90 and 270
// degrees the width is the text's height and the height its width.
// Quarter turns are laid out exactly; other angles get the bounding box of
// the turned text.
#pragma once

#include "vcl/TGraphicControl.h"

namespace vcl {

class TRotateLabel : public TGraphicControl {
public:
  explicit TRotateLabel(TComponent* AOwner);

  int Escapement() const { return escapement_; }
  void SetEscapement(int Value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool Value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value);
  // The text's own width and height before turning.
  TSize TextSize();
  // Draws the label as it paints itself onto another canvas with its
  // top-left corner at (X, Y) (a picture of its parent, say).
  void DrawTo(TCanvas* canvas, int X, int Y);

protected:
  void Paint() override;
  void TextChanged() override;
  void FontChanged() override;
  void AdjustBounds();

private:
  int escapement_ = 0;
  bool transparent_ = false;
  bool autoSize_ = true;
};

}  // namespace vcl
