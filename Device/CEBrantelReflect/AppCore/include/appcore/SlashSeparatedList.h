// Items of the "/"-separated value lists the measurement engine gives
// ("/1/2/4 km"): the first character is never part of an item, and the last
// item loses what trails it (a unit after a space, or a range after a dash).
#pragma once

#include "mfc/CString.h"

class SlashSeparatedList {
public:
  // Item k (from 0); "" past the last item.
  CString GetItem(const CString& text, int k) const;
  // The number of items before the first empty one.
  int GetItemCount(const CString& text) const;
};
