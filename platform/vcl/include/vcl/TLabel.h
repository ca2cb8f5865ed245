// A text on its parent's surface (no window of its own). AutoSize fits the
// control to its text (a right-aligned label keeps its right edge);
// FocusControl names the control the label stands for; an '&' marks the
// accelerator unless ShowAccelChar is off.
#pragma once

#include "vcl/TAlignment.h"
#include "vcl/TGraphicControl.h"
#include "vcl/TWinControl.h"

namespace vcl {

class TLabel : public TGraphicControl {
public:
  explicit TLabel(TComponent* AOwner);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout Value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool Value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value);
  // Transparent: the parent's surface shows through (else filled with Color).
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool Value);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool Value);
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* Value);

  // The DrawText flags the label draws with.
  UINT TextFlags() const;

protected:
  void Paint() override;
  void TextChanged() override;
  void FontChanged() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Fits the bounds to the text when AutoSize.
  virtual void AdjustBounds();

private:
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool autoSize_ = true;
  bool transparent_ = false;
  bool showAccelChar_ = true;
  TWinControl* focusControl_ = nullptr;
};

}  // namespace vcl
