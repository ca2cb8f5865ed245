/*
 * Forms one page of a page control: it joins and leaves its TPageControl, works out its place
 * among the pages and among the visible tabs, and reports changes of caption, image and tab
 * visibility so that the tab follows. Without a page control both indexes are -1 and there is no
 * tab to update.
 */
#include "vcl/TTabSheet.h"

#include "vcl/TPageControl.h"

namespace vcl {

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner)
{
  SetControlStyle(ControlStyle() << csAcceptsControls);
  SetDefaultColor(clBtnFace);
  SetVisible(false);
}

TTabSheet::~TTabSheet()
{
  if (pageControl_)
    pageControl_->RemovePage(this);
}

void TTabSheet::CreateParams(TCreateParams& Params)
{
  TWinControl::CreateParams(Params);
  // With these class styles Windows would repaint the whole client area on every change of size.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TTabSheet::SetPageControl(TPageControl* Value)
{
  if (Value == pageControl_)
    return;
  // The old control lets go first, so the sheet is never listed in two.
  if (pageControl_)
    pageControl_->RemovePage(this);
  SetParent(Value);
  if (Value)
    Value->InsertPage(this, Value->PageCount());
}

int TTabSheet::PageIndex() const
{
  if (!pageControl_)
    return -1;
  for (int i = 0; i < pageControl_->PageCount(); ++i)
    if (pageControl_->Pages(i) == this)
      return i;
  return -1;
}

void TTabSheet::SetPageIndex(int Value)
{
  if (pageControl_)
    pageControl_->MovePage(this, Value);
}

// Counts the visible tabs before this one: with pages A (tab hidden), B and C, C has page index 2
// but tab index 1.
int TTabSheet::TabIndex() const
{
  if (!pageControl_ || !tabVisible_)
    return -1;
  int index = 0;
  for (int i = 0; i < pageControl_->PageCount(); ++i) {
    TTabSheet* p = pageControl_->Pages(i);
    if (p == this)
      return index;
    if (p->tabVisible_)
      ++index;
  }
  return -1;
}

void TTabSheet::SetTabVisible(bool Value)
{
  if (Value == tabVisible_)
    return;
  tabVisible_ = Value;
  if (pageControl_)
    pageControl_->UpdateTabs();
}

void TTabSheet::SetImageIndex(int Value)
{
  if (Value == imageIndex_)
    return;
  imageIndex_ = Value;
  if (pageControl_)
    pageControl_->UpdateTab(this);
}

void TTabSheet::TextChanged()
{
  TWinControl::TextChanged();
  if (pageControl_)
    pageControl_->UpdateTab(this);
}

void TTabSheet::VisibleChanged()
{
  TWinControl::VisibleChanged();
  if (Visible()) {
    if (OnShow)
      OnShow(this);
  } else {
    if (OnHide)
      OnHide(this);
  }
}

}  // namespace vcl
