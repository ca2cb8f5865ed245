// The recent items of a ribbon's application menu: a file name each and
// the caption shown for it (the name until the program gives a shorter
// one). A new item goes to the top of the list.
#pragma once

#include <vector>

#include "vcl/UnicodeString.h"

namespace vcl {

class TRibbon;

struct TRibbonRecentItem {
  UnicodeString FileName;
  UnicodeString Caption;
};

class TRibbonRecentItems {
public:
  explicit TRibbonRecentItems(TRibbon* ribbon) : ribbon_(ribbon) {}
  TRibbonRecentItems(const TRibbonRecentItems&) = delete;
  TRibbonRecentItems& operator=(const TRibbonRecentItems&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  // EListError outside 0..Count()-1.
  const TRibbonRecentItem& Items(int index) const;
  void SetCaption(int index, const UnicodeString& caption);
  // Puts the name at the top (index 0) and gives that index.
  int Add(const UnicodeString& fileName);
  void Delete(int index);
  void Clear();

private:
  TRibbon* ribbon_;
  std::vector<TRibbonRecentItem> items_;
};

}  // namespace vcl
