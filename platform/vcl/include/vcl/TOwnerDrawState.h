// The state of an owner-drawn item (list box and combo box items, buttons,
// menu items) as the draw-item events get it.
#pragma once

#include "vcl/Set.h"
#include "win/user.h"

namespace vcl {

enum TOwnerDrawStateItem {
  odSelected,
  odGrayed,
  odDisabled,
  odChecked,
  odFocused,
  odDefault,
  odHotLight,
  odInactive,
  odNoAccel,
  odNoFocusRect,
  odReserved1,
  odReserved2,
  odComboBoxEdit
};
using TOwnerDrawState = Set<TOwnerDrawStateItem>;

// The set of the ODS_ flags of a DRAWITEMSTRUCT's itemState.
inline TOwnerDrawState OwnerDrawStateFromItemState(UINT itemState)
{
  struct Flag {
    UINT ods;
    TOwnerDrawStateItem item;
  };
  static constexpr Flag kFlags[] = {
      {ODS_SELECTED, odSelected},
      {ODS_GRAYED, odGrayed},
      {ODS_DISABLED, odDisabled},
      {ODS_CHECKED, odChecked},
      {ODS_FOCUS, odFocused},
      {ODS_DEFAULT, odDefault},
      {ODS_HOTLIGHT, odHotLight},
      {ODS_INACTIVE, odInactive},
      {ODS_NOACCEL, odNoAccel},
      {ODS_NOFOCUSRECT, odNoFocusRect},
      {ODS_COMBOBOXEDIT, odComboBoxEdit},
  };
  TOwnerDrawState state;
  for (const Flag& f : kFlags)
    if (itemState & f.ods)
      state << f.item;
  return state;
}

}  // namespace vcl
