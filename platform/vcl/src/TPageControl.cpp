/*
 * Keeps an ordered list of pages in step with a native tab control that knows nothing but tabs.
 * Page indexes count every page while tab indexes count just those with a visible tab, so the two
 * differ as soon as one is hidden, and PageOfTab maps back. Changes to the list go through
 * UpdateTabs, which rebuilds the native tabs, and the choice of page goes through ShowActive,
 * which shows one page and hides the others. User clicks arrive as notifications in WndProc and
 * run CanChange first and Change afterwards; SetActivePage called from code fires neither event.
 */
#include "vcl/TPageControl.h"

#include <algorithm>

#include "vcl/Exception.h"
#include "vcl/Format.h"
#include "vcl/TCustomImageList.h"

#include "CommonControls.h"

namespace vcl {

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner)
{
  NeedCommonControls(ICC_TAB_CLASSES);
  SetControlStyle(ControlStyle() << csAcceptsControls << csDoubleClicks);
  SetDefaultColor(clBtnFace);
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
}

TPageControl::~TPageControl()
{
  // The pages may outlive the control (their owner frees them).
  for (TTabSheet* p : pages_)
    p->pageControl_ = nullptr;
  pages_.clear();
  activePage_ = nullptr;
  if (images_)
    images_->RemoveFreeNotification(this);
}

void TPageControl::CreateParams(TCreateParams& Params)
{
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, WC_TABCONTROLW);
  Params.Style |= WS_CLIPCHILDREN;
  if (multiLine_)
    Params.Style |= TCS_MULTILINE;
}

void TPageControl::CreateWnd()
{
  TWinControl::CreateWnd();
  if (images_)
    SendMessageW(Handle(), TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_->Handle()));
  // Pages can be added before the window exists, when UpdateTabs does nothing, so the native tabs
  // are filled in here. It also restores them after RecreateWnd.
  UpdateTabs();
  Realign();
}

TTabSheet* TPageControl::Pages(int Index) const
{
  if (Index < 0 || Index >= PageCount())
    throw EListError(Format(u"List index out of bounds (%d)", Index));
  return pages_[static_cast<size_t>(Index)];
}

int TPageControl::ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int Value)
{
  // An index outside the list, such as -1, deselects: no page is active afterwards.
  SetActivePage(Value >= 0 && Value < PageCount() ? pages_[static_cast<size_t>(Value)] : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* Page)
{
  // A page of another control is ignored without an error.
  if (Page && Page->pageControl_ != this)
    return;
  if (Page == activePage_)
    return;
  // The field is set before ShowActive, which takes the page to show from it.
  activePage_ = Page;
  if (HandleAllocated()) {
    // A page with a hidden tab can be active too; the native control then shows no tab as
    // selected.
    int tab = Page ? Page->TabIndex() : -1;
    SendMessageW(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
  }
  ShowActive();
}

void TPageControl::ShowActive()
{
  // The new page is placed and shown before the others are hidden, so there is no moment with
  // every page hidden during a switch.
  if (activePage_) {
    TRect r = ClientRect();
    AdjustClientRect(r);
    activePage_->SetBoundsRect(r);
    activePage_->SetVisible(true);
    activePage_->BringToFront();
  }
  for (TTabSheet* p : pages_)
    if (p != activePage_)
      p->SetVisible(false);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurrentPage, bool GoForward, bool CheckTabVisible)
{
  const int count = PageCount();
  if (count == 0)
    return nullptr;
  int start = CurrentPage ? CurrentPage->PageIndex() : -1;
  // The loop steps before it looks, so the start lies one place before the first candidate. With 3
  // pages and no current page, going forward starts at 2 and looks at 0 first; going back starts
  // at 0 and looks at 2 first.
  if (start < 0)
    start = GoForward ? count - 1 : 0;
  int i = start;
  // Runs count times and so comes round to the current page last. It may return that same page
  // when no other qualifies, which callers must check for.
  for (int n = 0; n < count; ++n) {
    i = GoForward ? (i + 1) % count : (i + count - 1) % count;
    TTabSheet* p = pages_[static_cast<size_t>(i)];
    if (!CheckTabVisible || p->TabVisible())
      return p;
  }
  return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible)
{
  TTabSheet* page = FindNextPage(activePage_, GoForward, CheckTabVisible);
  // CanChange is asked just when there is another page to go to, so OnChanging does not fire for a
  // move that leads nowhere.
  if (page && page != activePage_ && CanChange()) {
    SetActivePage(page);
    Change();
  }
}

int TPageControl::IndexOfTabAt(int X, int Y)
{
  if (!HandleAllocated())
    return -1;
  TCHITTESTINFO hit{};
  hit.pt = POINT{X, Y};
  return static_cast<int>(SendMessageW(Handle(), TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

void TPageControl::SetImages(TCustomImageList* Value)
{
  if (Value == images_)
    return;
  // The free notification follows the field: dropped for the old list, asked for from the new one,
  // so that Notification can clear images_ when the list dies first.
  if (images_)
    images_->RemoveFreeNotification(this);
  images_ = Value;
  if (images_)
    images_->FreeNotification(this);
  if (HandleAllocated()) {
    SendMessageW(Handle(), TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_ ? images_->Handle() : nullptr));
    Realign();
  }
}

void TPageControl::SetMultiLine(bool Value)
{
  if (Value == multiLine_)
    return;
  multiLine_ = Value;
  // The multi-line style is read in CreateParams, so an existing window has to be made again to
  // take it on.
  if (HandleAllocated())
    RecreateWnd();
}

void TPageControl::Notification(TComponent* AComponent, TOperation Operation)
{
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == images_) {
    images_ = nullptr;
    if (HandleAllocated() && !ComponentState().Contains(csDestroying))
      SendMessageW(Handle(), TCM_SETIMAGELIST, 0, 0);
  }
}

void TPageControl::InsertPage(TTabSheet* Page, int Index)
{
  // Clamped to 0 up to the page count: with 3 pages, 10 appends and -1 inserts at the front.
  Index = std::clamp(Index, 0, PageCount());
  pages_.insert(pages_.begin() + Index, Page);
  // Must come before SetActivePage, which refuses a page that does not point back to this control.
  Page->pageControl_ = this;
  UpdateTabs();
  if (!activePage_) {
    // The first page becomes the active one.
    SetActivePage(Page);
  } else {
    ShowActive();
  }
}

void TPageControl::RemovePage(TTabSheet* Page)
{
  auto it = std::find(pages_.begin(), pages_.end(), Page);
  if (it == pages_.end())
    return;
  // The successor is looked up before the erase, since the search starts from the page's index in
  // the list. If the page has the only visible tab the search returns the page itself, and nothing
  // is chosen.
  TTabSheet* next = Page == activePage_ ? FindNextPage(Page, true, true) : activePage_;
  if (next == Page)
    next = nullptr;
  pages_.erase(it);
  Page->pageControl_ = nullptr;
  // Cleared before UpdateTabs, which would otherwise ask the removed page for its tab index.
  if (Page == activePage_)
    activePage_ = nullptr;
  UpdateTabs();
  SetActivePage(next);
}

void TPageControl::MovePage(TTabSheet* Page, int Index)
{
  auto it = std::find(pages_.begin(), pages_.end(), Page);
  if (it == pages_.end())
    return;
  pages_.erase(it);
  // Clamped after the erase, so Index is the page's final position in the list. With pages A, B,
  // C, moving A to 2 gives B, C, A.
  Index = std::clamp(Index, 0, PageCount());
  pages_.insert(pages_.begin() + Index, Page);
  UpdateTabs();
}

TTabSheet* TPageControl::PageOfTab(int TabIndex) const
{
  if (TabIndex < 0)
    return nullptr;
  // Counts visible tabs alone. With pages A, B, C and B's tab hidden, tab 1 is C.
  int index = 0;
  for (TTabSheet* p : pages_) {
    if (!p->TabVisible())
      continue;
    if (index == TabIndex)
      return p;
    ++index;
  }
  return nullptr;
}

void TPageControl::UpdateTabs()
{
  if (!HandleAllocated())
    return;
  HWND h = Handle();
  // While the tabs are rebuilt, WndProc must not take a selection notice for a choice by the user:
  // it would replace activePage_ and fire OnChange.
  updating_ = true;
  SendMessageW(h, TCM_DELETEALLITEMS, 0, 0);
  int tab = 0;
  for (TTabSheet* p : pages_) {
    if (!p->TabVisible())
      continue;
    // The message takes a writable text pointer, so the caption is copied into a local that lives
    // until the send returns.
    std::u16string text = p->Caption().c_str();
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = text.data();
    item.iImage = p->ImageIndex();
    SendMessageW(h, TCM_INSERTITEMW, static_cast<WPARAM>(tab++), reinterpret_cast<LPARAM>(&item));
  }
  SendMessageW(h, TCM_SETCURSEL, static_cast<WPARAM>(activePage_ ? activePage_->TabIndex() : -1), 0);
  updating_ = false;
  // More or fewer rows of tabs change the display area.
  Realign();
}

void TPageControl::UpdateTab(TTabSheet* Page)
{
  if (!HandleAllocated())
    return;
  int tab = Page->TabIndex();
  if (tab < 0)
    return;
  std::u16string text = Page->Caption().c_str();
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = text.data();
  item.iImage = Page->ImageIndex();
  SendMessageW(Handle(), TCM_SETITEMW, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item));
}

void TPageControl::AdjustClientRect(TRect& Rect)
{
  if (HandleAllocated()) {
    RECT r = Rect;
    // FALSE asks for the display area that belongs to a given window rectangle, which is the part
    // below or beside the tabs.
    SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    Rect = TRect(r);
    return;
  }
  TWinControl::AdjustClientRect(Rect);
}

void TPageControl::AlignControls(TControl* AControl, TRect& Rect)
{
  TWinControl::AlignControls(AControl, Rect);
  // Every page lies on the display area.
  TRect r = ClientRect();
  // Worked out afresh from the whole client area, because the base class was free to change Rect
  // while it aligned other controls.
  AdjustClientRect(r);
  for (TTabSheet* p : pages_)
    if (p->BoundsRect() != r)
      p->SetBoundsRect(r);
}

bool TPageControl::CanChange()
{
  bool allow = true;
  if (OnChanging)
    OnChanging(this, allow);
  return allow;
}

void TPageControl::Change()
{
  if (OnChange)
    OnChange(this);
}

void TPageControl::WndProc(TMessage& Message)
{
  if (Message.Msg == CN_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
    if (hdr->code == TCN_SELCHANGING) {
      // A nonzero result tells the native control to keep the present tab.
      Message.Result = CanChange() ? 0 : 1;
      return;
    }
    if (hdr->code == TCN_SELCHANGE) {
      if (!updating_) {
        int tab = static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0));
        // The native control has already moved its selection here, so the field is set directly
        // and no TCM_SETCURSEL is sent.
        activePage_ = PageOfTab(tab);
        ShowActive();
        Change();
      }
      Message.Result = 0;
      return;
    }
  }
  TWinControl::WndProc(Message);
}

}  // namespace vcl
