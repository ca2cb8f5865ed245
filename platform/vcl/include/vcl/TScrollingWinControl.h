// A windowed control whose client area scrolls over its children: the
// scroll range follows the children (their right and bottom edges, when
// AutoScroll) or is set, and the bars show while the range is larger than
// the client area.
#pragma once

#include "vcl/TScrollBarKind.h"
#include "vcl/TWinControl.h"

namespace vcl {

class TScrollingWinControl;

class TControlScrollBar : public TPersistent {
public:
  TControlScrollBar(TScrollingWinControl* Control, TScrollBarKind Kind);

  TScrollBarKind Kind() const { return kind_; }
  // The extent of the scrolled area (0: no scrolling).
  int Range() const { return range_; }
  void SetRange(int Value);
  // The offset of the view, 0 .. Range - client extent.
  int Position() const { return position_; }
  void SetPosition(int Value);
  int ScrollPos() const { return visible_ ? position_ : 0; }
  // The step of a line scroll.
  int Increment = 8;
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  // True while the bar shows (range beyond the client area).
  bool IsScrollBarVisible() const;

  void Assign(TPersistent* Source) override;

private:
  friend class TScrollingWinControl;
  int ClientExtent() const;
  void Update();
  void Scroll(UINT Code, int ThumbPos);

  TScrollingWinControl* control_;
  TScrollBarKind kind_;
  int range_ = 0;
  int position_ = 0;
  bool visible_ = true;
  bool calcRange_ = true;  // range from the children (AutoScroll)
};

class TScrollingWinControl : public TWinControl {
public:
  explicit TScrollingWinControl(TComponent* AOwner);
  ~TScrollingWinControl() override;

  TControlScrollBar* HorzScrollBar() { return &horz_; }
  TControlScrollBar* VertScrollBar() { return &vert_; }
  // The range follows the children (else the bars' Range as set).
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool Value);
  // Scrolls so that the control is wholly in view.
  void ScrollInView(TControl* AControl);
  // Moves the children by the change of the scroll positions.
  void ScrollBy(int DeltaX, int DeltaY);

  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  // The ranges of the bars from the children, and the bars shown.
  void UpdateScrollBars();
  void CreatedWindow() override;

private:
  friend class TControlScrollBar;
  TControlScrollBar horz_;
  TControlScrollBar vert_;
  bool autoScroll_ = true;
  bool updatingBars_ = false;
};

}  // namespace vcl
