// The tabs of a ribbon, in order; each new tab comes with a page owned by
// the ribbon (freeing the page removes its tab).
#pragma once

#include <memory>
#include <vector>

#include "vcl/TRibbonTabItem.h"

namespace vcl {

class TRibbon;
class TRibbonPage;

class TRibbonTabs {
public:
  explicit TRibbonTabs(TRibbon* ribbon) : ribbon_(ribbon) {}
  TRibbonTabs(const TRibbonTabs&) = delete;
  TRibbonTabs& operator=(const TRibbonTabs&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  // EListError outside 0..Count()-1.
  TRibbonTabItem* Items(int index) const;
  TRibbonTabItem* Add();
  int IndexOf(const TRibbonTabItem* item) const;

private:
  friend class TRibbonTabItem;
  friend class TRibbonPage;
  // Drops the tab of a page that was freed.
  void PageFreed(const TRibbonPage* page);
  void Changed();
  TRibbon* ribbon_;
  std::vector<std::unique_ptr<TRibbonTabItem>> items_;
};

}  // namespace vcl
