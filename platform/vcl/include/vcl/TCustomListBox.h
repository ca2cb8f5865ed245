// A list of texts over the system's list box. Items are kept by the control
// (added before the window exists they fill it when it is made); sorting is
// the control's. Owner-drawn styles call OnDrawItem (and OnMeasureItem for
// variable heights) with the control's Canvas on the item's DC.
#pragma once

#include <memory>

#include "vcl/TBorderStyle.h"
#include "vcl/TCanvas.h"
#include "vcl/TOwnerDrawState.h"
#include "vcl/TStringList.h"
#include "vcl/TWinControl.h"

namespace vcl {

namespace detail {
class ItemStrings;
}

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

class TCustomListBox : public TWinControl {
public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;

  TStrings* Items();
  void SetItems(TStrings* Value) { Items()->Assign(Value); }
  int Count();
  void Clear();

  // The selected item (single selection) or the focused one (multiple);
  // -1 for none.
  int ItemIndex();
  void SetItemIndex(int Value);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool Value);
  // With MultiSelect: Shift and Ctrl extend the selection (else every
  // click toggles an item).
  bool ExtendedSelect() const { return extendedSelect_; }
  void SetExtendedSelect(bool Value);
  // EListError outside the items.
  bool Selected(int Index);
  void SetSelected(int Index, bool Value);
  int SelCount();
  void ClearSelection();
  void SelectAll();
  void DeleteSelected();

  bool Sorted() const;
  void SetSorted(bool Value);
  TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle Value);
  // The height of an item (owner-drawn fixed items; standard ones follow
  // the font).
  int ItemHeight();
  void SetItemHeight(int Value);
  int TopIndex();
  void SetTopIndex(int Value);
  // The item at a client point; -1 when Existing and no item is there,
  // else the count when the point is below the last one.
  int ItemAtPos(const TPoint& Pos, bool Existing);
  TRect ItemRect(int Index);
  // bsSingle: a sunken frame (the default); bsNone: none.
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle Value);

  // The owner-draw canvas (on the item DC while OnDrawItem runs).
  TCanvas* Canvas() { return &canvas_; }

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  // Draws an owner-drawn item: OnDrawItem, else the text.
  virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);
  detail::ItemStrings* ItemList() const { return items_.get(); }
  // The style the window is made with (a check list box draws its own).
  virtual bool WindowOwnerDraw() const { return style_ != lbStandard; }

private:
  void CheckIndex(int Index) const;

  std::unique_ptr<detail::ItemStrings> items_;
  TCanvas canvas_;
  bool multiSelect_ = false;
  bool extendedSelect_ = true;
  TListBoxStyle style_ = lbStandard;
  int itemHeight_ = 16;
  TBorderStyle borderStyle_ = bsSingle;
  // Kept while there is no window.
  int itemIndex_ = -1;
  int topIndex_ = 0;
  std::vector<int> selected_;
};

}  // namespace vcl
