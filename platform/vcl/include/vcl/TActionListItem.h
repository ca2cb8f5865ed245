// An action list linked to an action manager (null once that list is
// freed).
#pragma once

#include <memory>

#include "vcl/TObject.h"
#include "vcl/UnicodeString.h"

namespace vcl {

class TCustomActionList;
class TActionListCollection;
namespace detail {
template <class T>
class ComponentRef;
}

class TActionListItem : public TPersistent {
public:
  explicit TActionListItem(TActionListCollection* ACollection);
  ~TActionListItem() override;

  TActionListCollection* Collection() const { return collection_; }
  TCustomActionList* ActionList() const;
  void SetActionList(TCustomActionList* Value);
  UnicodeString Caption() const { return caption_; }
  void SetCaption(const UnicodeString& Value) { caption_ = Value; }

private:
  TActionListCollection* collection_;
  std::unique_ptr<detail::ComponentRef<TCustomActionList>> list_;
  UnicodeString caption_;
};

}  // namespace vcl
