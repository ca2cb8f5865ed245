/*
 * Fills an owner-drawn popup with trace entries and forwards their clicks to one handler, looked
 * up at click time, so it may be assigned after the entries.
 */
#include "TOverviewPopupMenu.h"

#include "TOverviewMenuItem.h"

TOverviewPopupMenu::TOverviewPopupMenu(TComponent* AOwner) : TPopupMenu(AOwner) { SetOwnerDraw(true); }

void TOverviewPopupMenu::AddWindow(TRef* trace, TRefBox* box)
{
  auto* item = new TOverviewMenuItem(this, trace, box);
  // Taken before the entry is added, so the first one gets 0.
  item->Tag = Items()->Count();
  item->OnClick = [this](TObject* sender) {
    if (OnItemClick)
      OnItemClick(sender);
  };
  Items()->Add(item);
}
