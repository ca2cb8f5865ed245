// A list of actions: executes and updates them through its own events
// first, updates them all at idle time (Application->RegisterIdleUpdate)
// and runs the action of a short cut key (Application->RegisterMessageFilter)
// when it is enabled after its update (hidden actions keep their keys).
// A list owned by a windowed control takes only the keys of that window:
// for a top-level one (a form) also those of the windows it owns, for a
// child window (an MDI child, a frame) those of its own child windows; and
// none while the top-level window is disabled (a modal dialog over it).
// A list owned by no windowed control takes every key.
#pragma once

#include <functional>
#include <vector>

#include "vcl/ControlTypes.h"
#include "vcl/TComponent.h"
#include "win/user.h"

namespace vcl {

class TApplication;
class TBasicAction;
class TContainedAction;
class TCustomImageList;

using TActionEvent = std::function<void(TBasicAction* Action, bool& Handled)>;

enum TActionListState { asNormal, asSuspended, asSuspendedEnabled };

class TCustomActionList : public TComponent {
public:
  explicit TCustomActionList(TComponent* AOwner);
  ~TCustomActionList() override;

  int ActionCount() const { return static_cast<int>(actions_.size()); }
  // EListError outside 0..ActionCount()-1.
  TContainedAction* Actions(int Index) const;
  int IndexOf(const TContainedAction* Action) const;

  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);

  TActionListState State() const { return state_; }
  // asSuspendedEnabled enables every action; suspended actions don't run.
  void SetState(TActionListState Value);

  // OnExecute / OnUpdate of the list; true when it handled the action.
  virtual bool ExecuteAction(TBasicAction* Action);
  virtual bool UpdateAction(TBasicAction* Action);
  // Runs the update of every action (the idle work).
  void UpdateActions();

  // The key as a short cut of one of the actions: an enabled one runs and
  // the answer is true; a disabled or hidden one does nothing (false).
  virtual bool IsShortCut(WORD Key, TShiftState Shift);

  TActionEvent OnExecute;
  TActionEvent OnUpdate;
  TNotifyEvent OnChange;

protected:
  friend class TContainedAction;
  void AddAction(TContainedAction* Action);
  void RemoveAction(TContainedAction* Action);
  void MoveAction(TContainedAction* Action, int Index);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void Change();
  // Whether a key message for that window is this list's to take.
  bool TakesKeysOf(HWND Target) const;
  bool HandleKeyMessage(const MSG& Msg);

private:
  std::vector<TContainedAction*> actions_;
  TCustomImageList* images_ = nullptr;
  TActionListState state_ = asNormal;
  TApplication* app_ = nullptr;
};

}  // namespace vcl
