// The link of a menu item to its action.
#pragma once

#include "vcl/TActionLink.h"

namespace vcl {

// Connects one menu item to an action: a setter takes a property's new value for the item, and the
// query of the same name answers whether that property is linked. The item owns its link, and the
// link points back to the item.
class TMenuItem;

class TMenuActionLink : public TActionLink {
public:
  explicit TMenuActionLink(TMenuItem* AClient);

  TMenuItem* MenuItem() const { return item_; }

  bool IsCaptionLinked() const override;
  bool IsCheckedLinked() const override;
  bool IsEnabledLinked() const override;
  bool IsHintLinked() const override;
  bool IsVisibleLinked() const override;
  bool IsImageIndexLinked() const override;
  bool IsShortCutLinked() const override;
  bool IsHelpContextLinked() const override;
  bool IsAutoCheckLinked() const override;

  void SetCaption(const UnicodeString& Value) override;
  void SetChecked(bool Value) override;
  void SetEnabled(bool Value) override;
  void SetHint(const UnicodeString& Value) override;
  void SetVisible(bool Value) override;
  void SetImageIndex(int Value) override;
  void SetShortCut(TShortCut Value) override;
  void SetHelpContext(int Value) override;
  void SetAutoCheck(bool Value) override;

protected:
  void Change() override;

private:
  // Not owned: the item holds this link through its actionLink_, so deleting the item from here
  // would destroy the link too. There is no default value, so the constructor has to set it.
  TMenuItem* item_;
};

}  // namespace vcl
