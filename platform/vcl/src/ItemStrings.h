// The items of a list box or combo box: kept here (texts, objects and a
// state word per item) and mirrored into the control's window while it
// exists, so items added before the window is made fill it when it is.
// Sorting is done here (the window is never LBS_SORT), so indexes of the
// list and of the window always agree.
#pragma once

#include <functional>
#include <vector>

#include "vcl/TStringList.h"
#include "win/user.h"

namespace vcl {
class TWinControl;
}

namespace vcl::detail {

class ItemStrings : public TStrings {
public:
  struct Messages {
    UINT add, insert, remove, reset;
  };
  static constexpr Messages kListBox{LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT};
  static constexpr Messages kComboBox{CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT};

  // The items follow `control`'s window while it exists (and is not on
  // its way out).
  ItemStrings(Messages messages, TWinControl& control);

  int Count() const override { return static_cast<int>(items_.size()); }
  UnicodeString Strings(int index) const override;
  void SetStrings(int index, const UnicodeString& s) override;
  TObject* Objects(int index) const override;
  void SetObjects(int index, TObject* object) override;
  int Add(const UnicodeString& s) override;
  int AddObject(const UnicodeString& s, TObject* object) override;
  void Insert(int index, const UnicodeString& s) override;
  void Delete(int index) override;
  void Clear() override;
  int IndexOf(const UnicodeString& s) const override;

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);

  // A per-item word for the owner (check states); follows its item.
  int ItemState(int index) const;
  void SetItemState(int index, int state);

  // Puts every item into a newly made window.
  void FillWindow(HWND hwnd) const;

  // Told after every change of the items.
  std::function<void()> OnChanged;

private:
  struct Item {
    UnicodeString text;
    TObject* object = nullptr;
    int state = 0;
  };
  void Check(int index) const;
  int SortedPlace(const UnicodeString& s) const;
  void InsertItem(int index, Item item);
  void Changed();
  HWND Window() const;

  Messages messages_;
  TWinControl& control_;
  std::vector<Item> items_;
  bool sorted_ = false;
};

}  // namespace vcl::detail
