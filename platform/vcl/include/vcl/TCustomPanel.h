// A panel: a windowed container drawn by the library, with an outer and an
// inner bevel around a border of its colour and a caption in the middle.
// Aligned children fill what lies inside the bevels and the border.
#pragma once

#include "vcl/TAlignment.h"
#include "vcl/TBevelCut.h"
#include "vcl/TBorderStyle.h"
#include "vcl/TCustomControl.h"

namespace vcl {

class TCustomPanel : public TCustomControl {
public:
  explicit TCustomPanel(TComponent* AOwner);

  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut Value);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int Value);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int Value);
  // bsSingle gives the window a sunken client edge.
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle Value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  TTextLayout VerticalAlignment() const { return verticalAlignment_; }
  void SetVerticalAlignment(TTextLayout Value);
  // Whether the whole panel repaints on a size change.
  bool FullRepaint = true;

  void AdjustClientRect(TRect& Rect) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void TextChanged() override;
  void Resize() override;
  void WndProc(TMessage& Message) override;
  // Draws one bevel of BevelWidth pixels inside Rect and moves Rect in.
  void DrawBevel(TRect& Rect, TBevelCut Cut);

private:
  void Changed();

  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvRaised;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  TBorderStyle borderStyle_ = bsNone;
  TAlignment alignment_ = taCenter;
  TTextLayout verticalAlignment_ = tlCenter;
};

}  // namespace vcl
