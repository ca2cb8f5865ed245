/*
 * Creates four caption buttons on a ribbon and turns their clicks into commands for the active MDI
 * child. A thread hook watches window messages and calls UpdateLayout, which places the buttons
 * and then decides whether they show. The single group, its ribbon and the hook handle are
 * file-level variables, because the static hook procedure gets no object. OnGone clears the
 * pointer of a freed button, and from then on HasButtons keeps the layout methods from touching
 * the rest.
 */
#include "TMDIRibbonSystemButtonGroup.h"

#include "Mdisysmnbtn/TMDIRibbonSystemButton.h"

namespace {

TMDIRibbonSystemButtonGroup* TheGroup = nullptr;
TCustomRibbon* TheRibbon = nullptr;
HHOOK TheHook = nullptr;

}  // namespace

TMDIRibbonSystemButtonGroup* TMDIRibbonSystemButtonGroup::Instance(TCustomRibbon* ribbon)
{
  // The ribbon counts only while there is no group; later calls return the existing one whatever
  // they pass.
  if (TheGroup == nullptr)
    TheGroup = new TMDIRibbonSystemButtonGroup(ribbon);
  return TheGroup;
}

TMDIRibbonSystemButtonGroup* TMDIRibbonSystemButtonGroup::Current() { return TheGroup; }

TMDIRibbonSystemButtonGroup::TMDIRibbonSystemButtonGroup(TCustomRibbon* ribbon)
{
  close_ = new TMDIRibbonSystemButton(ribbon, TMDIRibbonSystemButton::kindClose);
  restore_ = new TMDIRibbonSystemButton(ribbon, TMDIRibbonSystemButton::kindRestore);
  minimize_ = new TMDIRibbonSystemButton(ribbon, TMDIRibbonSystemButton::kindMinimise);
  windowList_ = new TWindowListButton(ribbon);
  // Starts the hook while TheGroup is still null, so messages seen during construction cause no
  // layout.
  SetRibbon(ribbon);
  left_ = 0;
  for (TControl* button : Buttons()) {
    button->SetVisible(false);
    button->SetParent(ribbon);
  }
  minimize_->OnSystemClick = [this](TObject*) { MinimizeActiveChild(); };
  restore_->OnSystemClick = [this](TObject*) { RestoreActiveChild(); };
  close_->OnSystemClick = [this](TObject*) { CloseActiveChild(); };
  // Freed with the ribbon when it goes first.
  close_->OnGone = [this](TObject*) { close_ = nullptr; };
  restore_->OnGone = [this](TObject*) { restore_ = nullptr; };
  minimize_->OnGone = [this](TObject*) { minimize_ = nullptr; };
  windowList_->OnGone = [this](TObject*) { windowList_ = nullptr; };
  windowList_->OnSystemClick = [this](TObject*) {
    if (OnWindowList)
      OnWindowList(WindowListContext);
  };
  ribbonParent_ = ribbon != nullptr ? ribbon->Parent() : nullptr;
  if (ribbon != nullptr) {
    // The buttons are not lined up yet, so this width is provisional; the UpdateLayout reached
    // through SetVisible below places them again with the full width.
    SetLeft(ribbon->Width() - GetWidth());
    SetTop(ribbon->GetRibbonMetric(rmCaption) + 1);
  }
  SetVisible(true);
}

TMDIRibbonSystemButtonGroup::~TMDIRibbonSystemButtonGroup()
{
  if (TheHook != nullptr)
    UnhookWindowsHookEx(TheHook);
  TheHook = nullptr;
  TheRibbon = nullptr;
  if (TheGroup == this)
    TheGroup = nullptr;
  // The ribbon owns the buttons; while it lives they go now.
  delete close_;
  // Deleting a button runs its OnGone, which clears the member. Those the ribbon freed earlier are
  // null already, and deleting null does nothing.
  delete restore_;
  delete minimize_;
  delete windowList_;
}

void TMDIRibbonSystemButtonGroup::SetRibbon(TCustomRibbon* ribbon)
{
  // The same ribbon is taken again only when its hook is not in place, which tries the
  // installation once more.
  if (ribbon == ribbon_ && (ribbon == nullptr || TheHook != nullptr))
    return;
  ribbon_ = ribbon;
  TheRibbon = ribbon;
  if (TheHook != nullptr) {
    UnhookWindowsHookEx(TheHook);
    TheHook = nullptr;
  }
  // The hook covers the calling thread only, so this must run on the thread that owns the windows
  // to be watched.
  if (ribbon != nullptr)
    TheHook = SetWindowsHookExW(WH_CALLWNDPROC, HookProc, nullptr, GetCurrentThreadId());
}

std::array<TControl*, 4> TMDIRibbonSystemButtonGroup::Buttons() const
{
  return {windowList_, minimize_, restore_, close_};
}

bool TMDIRibbonSystemButtonGroup::HasButtons() const
{
  return close_ != nullptr && restore_ != nullptr && minimize_ != nullptr && windowList_ != nullptr;
}

void TMDIRibbonSystemButtonGroup::SetLeft(int x)
{
  left_ = x;
  if (!HasButtons())
    return;
  const bool moved = windowList_->Left() != x;
  windowList_->SetLeft(x);
  // Leaves a gap one window-list button wide. With every button 20 wide and x 300, they stand at
  // 300, 340, 360 and 380, and GetWidth gives 100.
  minimize_->SetLeft(windowList_->Left() + 2 * windowList_->Width());
  restore_->SetLeft(minimize_->Left() + minimize_->Width());
  close_->SetLeft(restore_->Left() + restore_->Width());
  if (moved && ribbon_ != nullptr && visible_)
    ribbon_->Changed();
}

int TMDIRibbonSystemButtonGroup::GetWidth() const
{
  return HasButtons() ? close_->Left() + close_->Width() - windowList_->Left() : 0;
}

void TMDIRibbonSystemButtonGroup::SetTop(int y)
{
  top_ = y;
  if (!HasButtons())
    return;
  for (TControl* button : Buttons())
    button->SetTop(y);
}

void TMDIRibbonSystemButtonGroup::SetVisible(bool visible)
{
  if (visible == visible_)
    return;
  // Stored before UpdateLayout, which calls SetVisible again: the test above ends that recursion.
  // With a ribbon set, the child's state has the last word, so a request to show without a
  // maximised child is turned back to hidden.
  visible_ = visible;
  if (!HasButtons())
    return;
  for (TControl* button : Buttons())
    button->SetVisible(visible);
  UpdateLayout();
  // The tabs make room for the buttons, or take it back.
  if (ribbon_ != nullptr)
    ribbon_->Changed();
}

TForm* TMDIRibbonSystemButtonGroup::Frame() const
{
  // Null unless the ribbon's parent is an MDI frame; ActiveChild is then null too and the child
  // commands do nothing.
  auto* frame = dynamic_cast<TForm*>(ribbonParent_);
  return frame != nullptr && frame->FormStyle() == fsMDIForm ? frame : nullptr;
}

TForm* TMDIRibbonSystemButtonGroup::ActiveChild() const
{
  TForm* frame = Frame();
  if (frame == nullptr || frame->MDIChildCount() == 0)
    return nullptr;
  return frame->ActiveMDIChild();
}

void TMDIRibbonSystemButtonGroup::UpdateLayout()
{
  if (ribbon_ == nullptr || !HasButtons())
    return;
  SetLeft(ribbon_->Width() - GetWidth());
  SetTop(ribbon_->GetRibbonMetric(rmCaption) + 1);
  TForm* child = ActiveChild();
  SetVisible(child != nullptr && child->WindowState() == wsMaximized);
}

TPoint TMDIRibbonSystemButtonGroup::GetWindowListPoint() const
{
  if (!HasButtons())
    return TPoint(0, 0);
  TPoint point(windowList_->Left() + windowList_->Width(), windowList_->Top() + windowList_->Height() + 2);
  return ribbon_ != nullptr ? ribbon_->ClientToScreen(point) : point;
}

void TMDIRibbonSystemButtonGroup::MinimizeActiveChild()
{
  if (TForm* child = ActiveChild())
    child->SetWindowState(wsMinimized);
}

void TMDIRibbonSystemButtonGroup::RestoreActiveChild()
{
  TForm* frame = Frame();
  // Posted rather than sent, so the click handling of the button finishes before the MDI client
  // restores the child and the layout hides that button.
  if (TForm* child = ActiveChild())
    PostMessageW(frame->ClientHandle(), WM_MDIRESTORE, reinterpret_cast<WPARAM>(child->Handle()), 0);
}

void TMDIRibbonSystemButtonGroup::CloseActiveChild()
{
  if (TForm* child = ActiveChild())
    child->Close();
}

void TMDIRibbonSystemButtonGroup::HideMergedControls()
{
  // The library's application menu bar holds no controls of its own, so a
  // maximised child merges none into it: only the layout follows.
  if (TheGroup != nullptr)
    TheGroup->UpdateLayout();
}

LRESULT CALLBACK TMDIRibbonSystemButtonGroup::HookProc(int code, WPARAM wParam, LPARAM lParam)
{
  if (code == HC_ACTION) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    switch (call->message) {
    case WM_SIZE:
    case WM_MDIDESTROY:
    case WM_MDIRESTORE:
    case WM_MDIMAXIMIZE:
      // Windows without a parent or owner cannot be MDI children, so their messages cause no
      // layout.
      if (GetParent(call->hwnd) != nullptr)
        HideMergedControls();
      break;
    default:
      break;
    }
  }
  return CallNextHookEx(TheHook, code, wParam, lParam);
}
