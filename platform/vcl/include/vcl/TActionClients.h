// The items of an action bar or of an item (its sub-items), in order; the
// collection owns them.
#pragma once

#include <memory>
#include <vector>

#include "vcl/TObject.h"

namespace vcl {

class TActionClientItem;
class TBasicAction;

class TActionClients : public TPersistent {
public:
  // Parent: the item these are the sub-items of (null for a bar's items).
  explicit TActionClients(TActionClientItem* AParent = nullptr);
  ~TActionClients() override;

  TActionClientItem* ParentItem() const { return parent_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // EListError outside 0..Count()-1.
  TActionClientItem* Items(int Index) const;
  TActionClientItem* ActionClients(int Index) const { return Items(Index); }
  int IndexOf(const TActionClientItem* Item) const;
  TActionClientItem* Add();
  TActionClientItem* Insert(int Index);
  void Delete(int Index);
  void Clear();
  // The first item (here or below) of that action; null when none.
  TActionClientItem* FindItemByAction(const TBasicAction* Action) const;

private:
  TActionClientItem* parent_;
  std::vector<std::unique_ptr<TActionClientItem>> items_;
};

}  // namespace vcl
