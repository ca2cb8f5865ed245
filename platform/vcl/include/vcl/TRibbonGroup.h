// A group of a ribbon page: a caption under a block of commands. Its
// commands are the items of the action manager's action bar whose
// ActionBar is this group (TActionBarItem::SetActionBar), drawn by the
// ribbon in their order: large buttons take a column each, small ones
// (buttons, check boxes, radio buttons, labelled controls) stack three to
// a column, and a "-" item starts a new column behind a line. A group with
// a DialogAction shows a launcher button at the right of its caption.
#pragma once

#include "vcl/TComponent.h"

namespace vcl {

class TBasicAction;
class TRibbonPage;

class TRibbonGroup : public TComponent {
public:
  explicit TRibbonGroup(TComponent* AOwner);
  ~TRibbonGroup() override;

  const UnicodeString& Caption() const { return caption_; }
  void SetCaption(const UnicodeString& caption);
  // The page the group stands on (its end of the page's list).
  TRibbonPage* Page() const { return page_; }
  void SetPage(TRibbonPage* page);
  TBasicAction* DialogAction() const { return dialogAction_; }
  void SetDialogAction(TBasicAction* action);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TRibbonPage;
  void Changed();
  UnicodeString caption_;
  TRibbonPage* page_ = nullptr;
  TBasicAction* dialogAction_ = nullptr;
};

}  // namespace vcl
