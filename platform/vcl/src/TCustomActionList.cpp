/*
 * Holds an ordered list of actions and drives them from the application: an idle callback updates
 * them and a message filter turns key presses into short cuts. The constructor registers both, and
 * the destructor withdraws them unless Notification has cleared app_ before. A key goes through
 * HandleKeyMessage, TakesKeysOf and IsShortCut to the first action that handles it. Updates and
 * short cuts run only while state_ is asNormal. The list does not own its actions; their
 * actionList_ points back to it.
 */
#include "vcl/TCustomActionList.h"

#include <algorithm>

#include "vcl/Exception.h"
#include "vcl/Format.h"
#include "vcl/ShortCuts.h"
#include "vcl/TApplication.h"
#include "vcl/TContainedAction.h"
#include "vcl/TCustomAction.h"
#include "vcl/TCustomImageList.h"
#include "vcl/TWinControl.h"

namespace vcl {

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner)
{
  // Remembers the application registered with, so that the destructor withdraws from that same one
  // whatever the global holds by then.
  app_ = Application;
  if (app_) {
    app_->FreeNotification(this);
    app_->RegisterIdleUpdate(this, [this] { UpdateActions(); });
    app_->RegisterMessageFilter(this, [this](MSG& Msg) { return HandleKeyMessage(Msg); });
  }
}

TCustomActionList::~TCustomActionList()
{
  if (app_) {
    app_->UnregisterIdleUpdate(this);
    app_->UnregisterMessageFilter(this);
    app_->RemoveFreeNotification(this);
    app_ = nullptr;
  }
  // The actions outlive the list when others own them.
  for (TContainedAction* action : actions_)
    action->actionList_ = nullptr;
  actions_.clear();
  if (images_)
    images_->RemoveFreeNotification(this);
}

TContainedAction* TCustomActionList::Actions(int Index) const
{
  if (Index < 0 || Index >= ActionCount())
    throw EListError(Format(u"List index out of bounds (%d)", Index));
  return actions_[static_cast<size_t>(Index)];
}

int TCustomActionList::IndexOf(const TContainedAction* Action) const
{
  auto it = std::find(actions_.begin(), actions_.end(), Action);
  return it == actions_.end() ? -1 : static_cast<int>(it - actions_.begin());
}

void TCustomActionList::AddAction(TContainedAction* Action)
{
  // An action already in the list is not added twice, but its back pointer is set and Change runs
  // all the same.
  if (IndexOf(Action) < 0)
    actions_.push_back(Action);
  Action->actionList_ = this;
  Change();
}

void TCustomActionList::RemoveAction(TContainedAction* Action)
{
  auto it = std::find(actions_.begin(), actions_.end(), Action);
  if (it != actions_.end())
    actions_.erase(it);
  // An action that points to another list by now keeps that pointer.
  if (Action->actionList_ == this)
    Action->actionList_ = nullptr;
  if (!ComponentState().Contains(csDestroying))
    Change();
}

void TCustomActionList::MoveAction(TContainedAction* Action, int Index)
{
  int current = IndexOf(Action);
  if (current < 0 || actions_.empty())
    return;
  Index = std::clamp(Index, 0, ActionCount() - 1);
  if (Index == current)
    return;
  // Index is the place in the finished list. Moving A to 2 in A B C D leaves B C D, and inserting
  // before D gives B C A D.
  actions_.erase(actions_.begin() + current);
  actions_.insert(actions_.begin() + Index, Action);
  Change();
}

void TCustomActionList::SetImages(TCustomImageList* Value)
{
  if (images_ == Value)
    return;
  if (images_)
    images_->RemoveFreeNotification(this);
  images_ = Value;
  if (images_)
    images_->FreeNotification(this);
  Change();
}

void TCustomActionList::SetState(TActionListState Value)
{
  if (state_ == Value)
    return;
  // Stored first, so handlers reached through SetEnabled already find the list suspended.
  state_ = Value;
  if (state_ == asSuspendedEnabled)
    for (TContainedAction* action : std::vector<TContainedAction*>(actions_))
      if (auto* custom = dynamic_cast<TCustomAction*>(action))
        custom->SetEnabled(true);
}

void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation)
{
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove)
    return;
  if (AComponent == images_)
    images_ = nullptr;
  // Once app_ is null, the destructor does not try to unregister from an application that has
  // gone.
  if (AComponent == app_)
    app_ = nullptr;
}

void TCustomActionList::Change()
{
  if (OnChange)
    OnChange(this);
}

bool TCustomActionList::ExecuteAction(TBasicAction* Action)
{
  if (!OnExecute)
    return false;
  // Starts as false, so a handler has to set it to claim the action.
  bool handled = false;
  OnExecute(Action, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* Action)
{
  if (!OnUpdate)
    return false;
  bool handled = false;
  OnUpdate(Action, handled);
  return handled;
}

void TCustomActionList::UpdateActions()
{
  if (state_ != asNormal)
    return;
  // An update may add or free actions: walk a copy, skipping those gone.
  std::vector<TContainedAction*> actions = actions_;
  for (TContainedAction* action : actions) {
    if (IndexOf(action) < 0)
      continue;
    if (action->Update())
      continue;
    auto* custom = dynamic_cast<TCustomAction*>(action);
    // Reached when Update returned false. An action that asks for it is disabled when neither it
    // nor the list has an OnExecute.
    if (custom && custom->DisableIfNoHandler && !custom->OnExecute && !OnExecute)
      custom->SetEnabled(false);
  }
}

bool TCustomActionList::IsShortCut(WORD Key, TShiftState Shift)
{
  if (state_ != asNormal)
    return false;
  TShortCut shortCut = ShortCut(Key, Shift);
  // A zero here would match actions whose short cut is zero.
  if (!shortCut)
    return false;
  std::vector<TContainedAction*> actions = actions_;
  for (TContainedAction* action : actions) {
    if (IndexOf(action) < 0)
      continue;
    auto* custom = dynamic_cast<TCustomAction*>(action);
    // A match that returns false, being disabled for instance, does not end the search: a later
    // action with the same short cut may take the key.
    if (custom && custom->ShortCut() == shortCut && custom->HandleShortCut())
      return true;
  }
  return false;
}

bool TCustomActionList::TakesKeysOf(HWND Target) const
{
  auto* owner = dynamic_cast<TWinControl*>(Owner());
  // A list outside any window (a data module) takes every key.
  if (!owner)
    return true;
  if (!owner->HandleAllocated() || !Target)
    return false;
  HWND own = owner->Handle();
  HWND root = GetAncestor(own, GA_ROOT);
  // A modal dialog over the window disables it: its keys are the dialog's.
  if (!root || !IsWindowEnabled(root))
    return false;
  // An owner inside another window, such as an MDI child, takes the keys meant for itself or for
  // windows within it.
  if (own != root)
    return Target == own || IsChild(own, Target);
  HWND targetRoot = GetAncestor(Target, GA_ROOT);
  // The window's own keys, and those of the windows it owns (its tool
  // windows and non-modal forms).
  for (HWND w = targetRoot; w; w = GetWindow(w, GW_OWNER))
    if (w == root)
      return true;
  return false;
}

bool TCustomActionList::HandleKeyMessage(const MSG& Msg)
{
  if (Msg.message != WM_KEYDOWN && Msg.message != WM_SYSKEYDOWN)
    return false;
  WORD key = static_cast<WORD>(Msg.wParam);
  // A modifier pressed alone is no short cut; it counts through the shift state of the next key.
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU)
    return false;
  if (ComponentState().Contains(csDestroying) || !TakesKeysOf(Msg.hwnd))
    return false;
  // Enter and Esc that the focused control asks for (a dropped-down list
  // choosing or closing, a multi-line edit's new line) are its own.
  if ((key == VK_RETURN || key == VK_ESCAPE) && Msg.hwnd &&
      (SendMessageW(Msg.hwnd, WM_GETDLGCODE, Msg.wParam, reinterpret_cast<LPARAM>(&Msg)) & DLGC_WANTMESSAGE))
    return false;
  TShiftState shift = KeyboardStateToShiftState() * TShiftState{ssShift, ssCtrl, ssAlt};
  // Bit 29 is set when Alt was down as the key was pressed, which adds Alt even if the keyboard
  // state lacks it.
  if (Msg.lParam & (LPARAM{1} << 29))
    shift << ssAlt;
  return IsShortCut(key, shift);
}

}  // namespace vcl
