// The action lists linked to an action manager, in order; it owns the
// links (not the lists).
#pragma once

#include <memory>
#include <vector>

#include "vcl/TObject.h"

namespace vcl {

class TActionListItem;

class TActionListCollection : public TPersistent {
public:
  TActionListCollection();
  ~TActionListCollection() override;

  int Count() const { return static_cast<int>(items_.size()); }
  // EListError outside 0..Count()-1.
  TActionListItem* Items(int Index) const;
  TActionListItem* Add();
  void Delete(int Index);
  void Clear();

private:
  std::vector<std::unique_ptr<TActionListItem>> items_;
};

}  // namespace vcl
