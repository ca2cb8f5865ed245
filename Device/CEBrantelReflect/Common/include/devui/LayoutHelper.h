// Places a window's child controls again for a new size: each reference
// rectangle scaled with the window and then its anchoring rules applied
// (mode 0), or the block of controls centred in the window (mode 1).
#pragma once

#include <afxwin.h>

#include <map>
#include <memory>

#include "devui/LayoutOptions.h"

class CLayoutHelper {
public:
  enum { ScaleAndAnchor = 0, CenterBlock = 1 };

  CLayoutHelper() = default;
  CLayoutHelper(const CLayoutHelper&) = delete;
  CLayoutHelper& operator=(const CLayoutHelper&) = delete;

  // Registers the control again when it is known (the new options replace
  // the old). FALSE without owner, without window, or for "CGroupLine".
  BOOL AddControl(CWnd* control, const LayoutOptions& options);
  BOOL AddControlWithDefaults(CWnd* control);
  BOOL AddAllChildren();
  // cx and cy only gate the pass; the sizes come from the owner.
  void Layout(UINT nType, int cx, int cy);
  void Clear() { controls_.clear(); }

  CWnd* owner = nullptr;
  int LayoutMode = ScaleAndAnchor;
  int referenceWidth = 0;
  int referenceHeight = 0;
  int minAdaptWidth = 0;
  int minAdaptHeight = 0;
  int relayoutThreshold = 0;
  int lastWidth = 0;
  int lastHeight = 0;

  const LayoutOptions* Find(HWND control) const;

private:
  CSize OwnerClientSize() const;
  void ScaleAndAnchorPass(int w, int h);
  void CenterPass(int w, int h);

  std::map<HWND, std::unique_ptr<LayoutOptions>> controls_;
};
