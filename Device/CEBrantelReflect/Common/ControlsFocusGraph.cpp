/*
 * Moves the keyboard focus between a parent's controls along a hand-made map. AddControl stores
 * the left, top, right and bottom neighbour ids of a control, and MoveFocus looks up the focused
 * control's id and follows the entry for the wanted direction. The controls must already exist
 * when they are added, and a target must still exist when the focus moves to it; otherwise the
 * assertion fires.
 */
#include "devui/ControlsFocusGraph.h"

#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "ControlsFocusGraph";
}

ControlsFocusGraph::ControlsFocusGraph(CWnd& parent) : parent(parent) {}

bool ControlsFocusGraph::CheckControl(int ctrlId) const
{
  // Id 0 stands for "no neighbour on this side", so it passes without a window.
  if (ctrlId == 0)
    return true;
  CWnd* control = parent.GetDlgItem(ctrlId);
  return control != nullptr && control->GetSafeHwnd() != nullptr;
}

// Adding the same source again replaces its neighbours. Returning the graph lets calls be chained.
ControlsFocusGraph& ControlsFocusGraph::AddControl(int sourceCtrlId, int leftCtrlId, int topCtrlId, int rightCtrlId,
                                                   int bottomCtrlId)
{
  // clang-format off
  FATAL_ASSERT(sourceCtrlId && parent.GetDlgItem( sourceCtrlId ));
  FATAL_ASSERT(CheckControl( leftCtrlId ));
  FATAL_ASSERT(CheckControl( topCtrlId ));
  FATAL_ASSERT(CheckControl( rightCtrlId ));
  FATAL_ASSERT(CheckControl( bottomCtrlId ));
  // clang-format on
  neighbours[sourceCtrlId] = {leftCtrlId, topCtrlId, rightCtrlId, bottomCtrlId};
  return *this;
}

void ControlsFocusGraph::MoveFocus(Direction direction)
{
  CWnd* focused = CWnd::GetFocus();
  if (focused == nullptr)
    return;
  const auto entry = neighbours.find(focused->GetDlgCtrlID());
  if (entry == neighbours.end())
    return;
  const int targetId = entry->second[direction];
  if (targetId == 0)
    return;
  CWnd* targetWnd = parent.GetDlgItem(targetId);
  FATAL_ASSERT(targetWnd && targetWnd->GetSafeHwnd());
  targetWnd->SetFocus();
}

void ControlsFocusGraph::MoveFocusLeft() { MoveFocus(kLeft); }
void ControlsFocusGraph::MoveFocusUp() { MoveFocus(kTop); }
void ControlsFocusGraph::MoveFocusRight() { MoveFocus(kRight); }
void ControlsFocusGraph::MoveFocusDown() { MoveFocus(kBottom); }
