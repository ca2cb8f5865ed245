// One item of an action bar: usually an action shown as a button or a menu
// entry, with the caption, image and visibility the bar shows (its own when
// set, else the action's), its style, and items of its own (a sub-menu).
#pragma once

#include <memory>

#include "vcl/TComponent.h"
#include "vcl/TObject.h"
#include "vcl/UnicodeString.h"

namespace vcl {

class TActionClients;
class TBasicAction;
class TBasicActionLink;
class TControl;
namespace detail {
template <class T>
class ComponentRef;
}

enum TCommandStyle {
  csButton,
  csMenu,
  csSeparator,
  csText,
  csGallery,
  csComboBox,
  csCheckBox,
  csRadioButton,
  csControl,
  csCustom
};
enum TButtonSize { bsSmall, bsLarge };

class TActionClientItem : public TPersistent {
public:
  explicit TActionClientItem(TActionClients* ACollection);
  ~TActionClientItem() override;

  TActionClients* Collection() const { return collection_; }
  // The place in its collection.
  int Index() const;

  // Null once the action is freed.
  TBasicAction* Action() const;
  void SetAction(TBasicAction* Value);

  // The own caption when set, else the action's ("-": a separator).
  UnicodeString Caption() const;
  void SetCaption(const UnicodeString& Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value) { visible_ = Value; }
  // The own image when set (>= 0), else the action's; -1 for none.
  int ImageIndex() const;
  void SetImageIndex(int Value) { imageIndex_ = Value; }
  TCommandStyle CommandStyle() const { return commandStyle_; }
  void SetCommandStyle(TCommandStyle Value) { commandStyle_ = Value; }
  TButtonSize ButtonSize() const { return buttonSize_; }
  void SetButtonSize(TButtonSize Value) { buttonSize_ = Value; }
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool Value) { showCaption_ = Value; }
  // csControl items: the control shown beside the caption (null once freed)
  // and the width of caption and control (0: automatic).
  TControl* ContainedControl() const;
  void SetContainedControl(TControl* Value);
  int Width() const { return width_; }
  void SetWidth(int Value) { width_ = Value; }
  intptr_t Tag = 0;

  // The items below this one.
  TActionClients* Items() const { return items_.get(); }
  bool HasItems() const;

  void Assign(TPersistent* Source) override;

private:
  TActionClients* collection_;
  std::unique_ptr<TBasicActionLink> link_;
  std::unique_ptr<detail::ComponentRef<TControl>> control_;
  std::unique_ptr<TActionClients> items_;
  UnicodeString caption_;
  bool visible_ = true;
  int imageIndex_ = -1;
  TCommandStyle commandStyle_ = csButton;
  TButtonSize buttonSize_ = bsSmall;
  bool showCaption_ = true;
  int width_ = 0;
};

}  // namespace vcl
