// The action bars of an action manager, in order; owned by it.
#pragma once

#include <memory>
#include <vector>

#include "vcl/TComponent.h"
#include "vcl/TObject.h"

namespace vcl {

class TActionBarItem;
class TActionManager;

class TActionBars : public TPersistent {
public:
  explicit TActionBars(TActionManager* AManager);
  ~TActionBars() override;

  TActionManager* ActionManager() const { return manager_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // EListError outside 0..Count()-1.
  TActionBarItem* Items(int Index) const;
  TActionBarItem* ActionBars(int Index) const { return Items(Index); }
  int IndexOf(const TActionBarItem* Item) const;
  TActionBarItem* Add();
  void Delete(int Index);
  void Clear();
  // The bar item that a control shows; null when none.
  TActionBarItem* FindActionBar(const TComponent* ActionBar) const;

private:
  TActionManager* manager_;
  std::vector<std::unique_ptr<TActionBarItem>> items_;
};

}  // namespace vcl
