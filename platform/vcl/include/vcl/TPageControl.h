// Pages with tabs over the window system's tab control: each TTabSheet is
// a child control laid over the tab control's display area, and only the
// active one is visible. A change of tab by the user asks OnChanging
// (which may refuse), then shows the new page and tells OnChange; the
// program's ActivePage changes tell neither.
#pragma once

#include <functional>
#include <vector>

#include "vcl/TTabSheet.h"
#include "vcl/TWinControl.h"
#include "win/commctrl.h"

namespace vcl {

class TCustomImageList;

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TPageControl : public TWinControl {
public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;

  int PageCount() const { return static_cast<int>(pages_.size()); }
  // EListError outside 0..PageCount()-1.
  TTabSheet* Pages(int Index) const;
  TTabSheet* ActivePage() const { return activePage_; }
  // A page of another control is refused (nothing changes); a page whose
  // tab is hidden is shown with no tab selected.
  void SetActivePage(TTabSheet* Page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int Value);
  // The next (or previous) page with a visible tab after CurrentPage,
  // wrapping round; null when none.
  TTabSheet* FindNextPage(TTabSheet* CurrentPage, bool GoForward, bool CheckTabVisible);
  void SelectNextPage(bool GoForward, bool CheckTabVisible = true);
  // The tab index at a client point (-1 when none).
  int IndexOfTabAt(int X, int Y);

  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool Value);

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

  void AdjustClientRect(TRect& Rect) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual bool CanChange();
  virtual void Change();

private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* Page, int Index);
  void RemovePage(TTabSheet* Page);
  void MovePage(TTabSheet* Page, int Index);
  // Sends the visible tabs to the window and selects the active one.
  void UpdateTabs();
  void UpdateTab(TTabSheet* Page);
  void ShowActive();
  TTabSheet* PageOfTab(int TabIndex) const;

  std::vector<TTabSheet*> pages_;
  TTabSheet* activePage_ = nullptr;
  TCustomImageList* images_ = nullptr;
  bool multiLine_ = false;
  bool updating_ = false;
};

}  // namespace vcl
