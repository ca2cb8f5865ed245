// A text in a window of its own (the system's static control).
#pragma once

#include "vcl/TAlignment.h"
#include "vcl/TWinControl.h"

namespace vcl {

enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };

// Getters return the private fields directly, while every setter is defined outside the class
// body, so a member that assigns a field itself bypasses whatever its setter does.
class TStaticText : public TWinControl {
public:
  explicit TStaticText(TComponent* AOwner);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value);
  TStaticBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TStaticBorderStyle Value);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool Value);
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* Value);

protected:
  void CreateParams(TCreateParams& Params) override;
  void TextChanged() override;
  void FontChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void AdjustBounds();

private:
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = true;
  TStaticBorderStyle borderStyle_ = sbsNone;
  bool showAccelChar_ = true;
  // A plain, non-owning pointer, null until one is set. The language does not reset it when the
  // control it points to is destroyed, so it must be cleared explicitly before that control goes.
  TWinControl* focusControl_ = nullptr;
};

}  // namespace vcl
