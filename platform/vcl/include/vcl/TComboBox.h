// A selection field over a list (the system's combo box): csDropDown (an
// edit with a drop-down list), csSimple, csDropDownList (choosing only) and
// the owner-drawn lists. Items are kept by the control (added before the
// window exists they fill it when it is made).
//
// Events: OnChange when the user types or chooses (a choice calls OnSelect
// instead when that is set); OnClick on every choice; OnDrawItem and
// OnMeasureItem for the owner-drawn styles.
#pragma once

#include <memory>

#include "vcl/TCanvas.h"
#include "vcl/TCustomListBox.h"
#include "vcl/TWinControl.h"

namespace vcl {

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TComboBox : public TWinControl {
public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;

  TStrings* Items();
  void SetItems(TStrings* Value) { Items()->Assign(Value); }
  void Clear();

  // -1 for none.
  int ItemIndex();
  void SetItemIndex(int Value);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle Value);
  bool Sorted() const;
  void SetSorted(bool Value);
  // Lines the dropped list shows.
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int Value);
  // The height of an item of the owner-drawn list.
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int Value);
  // 0: no limit (csDropDown and csSimple).
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int Value);
  bool DroppedDown();
  void SetDroppedDown(bool Value);

  // The edit's text; for csDropDownList and the owner-drawn styles the
  // chosen item's (setting it chooses the item of that text).
  UnicodeString Text() const override;
  void SetText(const UnicodeString& Value) override;

  TCanvas* Canvas() { return &canvas_; }

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  virtual void Change();
  virtual void Select();
  virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);

private:
  bool HasEdit() const { return style_ == csDropDown || style_ == csSimple; }

  std::unique_ptr<detail::ItemStrings> items_;
  TCanvas canvas_;
  TComboBoxStyle style_ = csDropDown;
  int dropDownCount_ = 8;
  int itemHeight_ = 16;
  int maxLength_ = 0;
  int itemIndex_ = -1;  // kept while there is no window
  // The field changes by the program or by a choice, not by typing.
  bool internalChange_ = false;
  bool selectingByKey_ = false;
};

}  // namespace vcl
