// One action bar of an action manager: the control that shows it (a menu
// bar, a tool bar, a ribbon group; null once that is freed) and its items.
#pragma once

#include <memory>

#include "vcl/TComponent.h"
#include "vcl/TObject.h"
#include "vcl/UnicodeString.h"

namespace vcl {

class TActionBars;
class TActionClients;
namespace detail {
template <class T>
class ComponentRef;
}

class TActionBarItem : public TPersistent {
public:
  explicit TActionBarItem(TActionBars* ACollection);
  ~TActionBarItem() override;

  TActionBars* Collection() const { return collection_; }
  int Index() const;

  TComponent* ActionBar() const;
  void SetActionBar(TComponent* Value);
  UnicodeString Caption() const { return caption_; }
  void SetCaption(const UnicodeString& Value) { caption_ = Value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool Value) { visible_ = Value; }

  TActionClients* Items() const { return items_.get(); }

private:
  TActionBars* collection_;
  std::unique_ptr<detail::ComponentRef<TComponent>> bar_;
  std::unique_ptr<TActionClients> items_;
  UnicodeString caption_;
  bool visible_ = true;
};

}  // namespace vcl
