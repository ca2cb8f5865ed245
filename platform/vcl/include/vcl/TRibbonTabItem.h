// A tab of a ribbon: its caption and the page it shows.
#pragma once

#include "vcl/UnicodeString.h"

namespace vcl {

class TRibbonPage;
class TRibbonTabs;

class TRibbonTabItem {
public:
  TRibbonTabItem(TRibbonTabs* tabs, TRibbonPage* page) : tabs_(tabs), page_(page) {}
  TRibbonTabItem(const TRibbonTabItem&) = delete;
  TRibbonTabItem& operator=(const TRibbonTabItem&) = delete;

  const UnicodeString& Caption() const { return caption_; }
  void SetCaption(const UnicodeString& caption);
  // A hidden tab is not drawn and cannot be chosen.
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  TRibbonPage* Page() const { return page_; }
  int Index() const;

private:
  TRibbonTabs* tabs_;
  TRibbonPage* page_;
  UnicodeString caption_;
  bool visible_ = true;
};

}  // namespace vcl
