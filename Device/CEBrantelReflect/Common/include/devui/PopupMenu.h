// An owner-drawn popup menu whose items look like the toolkit's colour
// buttons: a 3D face with centred text, the highlighted item blue with
// white text. Each item's data points at its CPopupMenuData.
#pragma once

#include <afxwin.h>

#include <vector>

class CPopupMenuData {
public:
  explicit CPopupMenuData(const CString& caption) : caption(caption) {}
  virtual ~CPopupMenuData() = default;
  CString caption;
};

class CPopupMenu : public CMenu {
public:
  ~CPopupMenu() override;

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

  CFont normalFont;
  CFont highlightFont;
  // The next item drawn is shown highlighted; cleared after every draw.
  bool highlightFirst = false;
  std::vector<UINT_PTR> itemIds;
  std::vector<UINT_PTR> itemValues;
};
