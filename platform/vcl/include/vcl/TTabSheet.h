// One page of a TPageControl: a windowed container shown while its tab is
// the active one. Its Caption is the tab's text.
#pragma once

#include "vcl/TWinControl.h"

namespace vcl {

class TPageControl;

class TTabSheet : public TWinControl {
public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;

  TPageControl* PageControl() const { return pageControl_; }
  // Moves the sheet to another page control (the last page there), or
  // takes it out with null.
  void SetPageControl(TPageControl* Value);
  // The place among the page control's pages (-1 without one).
  int PageIndex() const;
  void SetPageIndex(int Value);
  // The place among the visible tabs (-1 when the tab is hidden).
  int TabIndex() const;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool Value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  bool Highlighted = false;

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

protected:
  void TextChanged() override;
  void VisibleChanged() override;
  void CreateParams(TCreateParams& Params) override;

private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
  int imageIndex_ = -1;
};

}  // namespace vcl
