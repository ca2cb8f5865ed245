// A tool button without a window, drawn by the library. With a GroupIndex
// it stays down when pressed and the other buttons of its group (same
// parent, same index) come up; AllowAllUp lets the down one come up again.
// Flat buttons show their frame only while the mouse is over them.
#pragma once

#include <memory>

#include "vcl/ButtonTypes.h"
#include "vcl/TBitmap.h"
#include "vcl/TGraphicControl.h"

namespace vcl {

class TSpeedButton : public TGraphicControl {
public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;

  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int Value);
  // Only a button of a group can be down.
  bool Down() const { return down_; }
  void SetDown(bool Value);
  bool AllowAllUp() const { return allowAllUp_; }
  // Shared by the buttons of the group.
  void SetAllowAllUp(bool Value);
  bool Flat() const { return flat_; }
  void SetFlat(bool Value);
  TBitmap* Glyph() { return glyph_.get(); }
  void SetGlyph(TBitmap* Value);
  TNumGlyphs NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(TNumGlyphs Value);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return margin_; }
  void SetMargin(int Value);
  int Spacing() const { return spacing_; }
  void SetSpacing(int Value);
  // The face shown now.
  TButtonState State() const { return state_; }
  // The mouse is over the button.
  bool MouseInControl() const { return mouseIn_; }

  void SetActionChecked(bool Value) override;
  void WndProc(TMessage& Message) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  void UpdateExclusive();
  void GlyphChanged();

  std::unique_ptr<TBitmap> glyph_;
  int groupIndex_ = 0;
  bool down_ = false;
  bool allowAllUp_ = false;
  bool flat_ = false;
  bool dragging_ = false;
  bool mouseIn_ = false;
  TButtonState state_ = bsUp;
  TNumGlyphs numGlyphs_ = 1;
  TButtonLayout layout_ = blGlyphLeft;
  int margin_ = -1;
  int spacing_ = 4;
};

}  // namespace vcl
