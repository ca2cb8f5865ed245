// The page of a ribbon tab: the groups shown while the tab is chosen, left
// to right in the order they joined it.
#pragma once

#include <vector>

#include "vcl/TComponent.h"

namespace vcl {

class TRibbon;
class TRibbonGroup;

class TRibbonPage : public TComponent {
public:
  TRibbonPage(TComponent* AOwner, TRibbon* ribbon);
  ~TRibbonPage() override;

  TRibbon* Ribbon() const { return ribbon_; }
  int GroupCount() const { return static_cast<int>(groups_.size()); }
  // EListError outside 0..GroupCount()-1.
  TRibbonGroup* Groups(int index) const;
  // The group's place on the page (-1 when it is not there).
  int IndexOfGroup(const TRibbonGroup* group) const;

private:
  friend class TRibbonGroup;
  friend class TRibbon;
  void Changed();
  TRibbon* ribbon_;
  std::vector<TRibbonGroup*> groups_;
};

}  // namespace vcl
