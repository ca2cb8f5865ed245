// The link of a control to its action: a change of the action passes to the
// control's caption, enabled, hint, visible and checked state
// (SetActionChecked), and the whole appearance again through ActionChange.
#pragma once

#include "vcl/TActionLink.h"

namespace vcl {

class TControl;

class TControlActionLink : public TActionLink {
public:
  explicit TControlActionLink(TControl* AClient);

  TControl* Control() const { return control_; }

  bool IsCaptionLinked() const override;
  bool IsEnabledLinked() const override;
  bool IsHintLinked() const override;
  bool IsVisibleLinked() const override;

  void SetCaption(const UnicodeString& Value) override;
  void SetChecked(bool Value) override;
  void SetEnabled(bool Value) override;
  void SetHint(const UnicodeString& Value) override;
  void SetVisible(bool Value) override;

protected:
  void Change() override;

private:
  TControl* control_;
};

}  // namespace vcl
