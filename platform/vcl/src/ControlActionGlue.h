// What the controls need of the menus and actions, kept out of the control
// headers (the menu and action headers include those).
#pragma once

#include <memory>

#include "vcl/TControl.h"

namespace vcl::detail {

using ActionLinkPtr = std::unique_ptr<TControlActionLink, TControlActionLinkDeleter>;

TComponent* PopupMenuComponent(TPopupMenu* Menu);
TBasicAction* LinkedAction(const ActionLinkPtr& Link);
// Makes the link on first use, links Action (null unlinks) and takes its
// state.
void SetLinkedAction(TControl* Control, ActionLinkPtr& Link, TBasicAction* Action);
// True when a linked action ran.
bool ExecuteLinkedAction(TControl* Control, const ActionLinkPtr& Link);
// Caption, enabled, hint, visible, checked and help context of a
// TCustomAction Sender.
void TakeActionState(TControl* Control, TObject* Sender, bool CheckDefaults);
// Shows the control's pop-up menu at a screen point when it pops up on its
// own; true when it did.
bool PopupAt(TControl* Control, TPopupMenu* Menu, TPoint ScreenPos);

}  // namespace vcl::detail
