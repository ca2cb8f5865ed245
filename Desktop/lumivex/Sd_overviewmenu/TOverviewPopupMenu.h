// The window menu of the ribbon's window-list button: one owner-drawn
// entry per trace window, each with a thumbnail of the window's trace.
#pragma once

#include <vcl.h>

class TRef;
class TRefBox;

class TOverviewPopupMenu : public TPopupMenu {
public:
  explicit TOverviewPopupMenu(TComponent* AOwner);

  // An entry whose tag is its place in the menu; a click runs OnItemClick.
  void AddWindow(TRef* trace, TRefBox* box);

  TNotifyEvent OnItemClick;
};
