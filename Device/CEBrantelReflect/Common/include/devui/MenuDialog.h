// The layoutable, keyboard-controlled dialog with the soft-key bar at its
// bottom: F1-F4 press the four keys, the dialog supplies its key set, and a
// timer refreshes the caption (1 s after the start, then every 2 s).
#pragma once

#include <memory>

#include "devui/LayoutableDialog.h"
#include "devui/MenuCtrl.h"

class CMenuDialog : public CLayoutableDialog {
  DECLARE_DYNAMIC(CMenuDialog)
public:
  static constexpr UINT_PTR kCaptionTimerId = 304;

  CMenuDialog(UINT templateId, CWnd* parent) : CLayoutableDialog(templateId, parent) {}
  ~CMenuDialog() override;

  virtual void UpdateCaption() {}
  virtual MenuKeys CreateMenuKeys() { return {}; }

  BOOL OnF1Key() override { return PressSlot(0); }
  BOOL OnF2Key() override { return PressSlot(1); }
  BOOL OnF3Key() override { return PressSlot(2); }
  BOOL OnF4Key() override { return PressSlot(3); }

  void SetMenuKeys(const MenuKeys& keys) { menuCtrl.SetKeys(keys); }
  void RecreateMenuKeys() { menuCtrl.SetKeys(CreateMenuKeys()); }
  void ReplaceMenuKey(CMenuKey* oldKey, CMenuKey* newKey) { menuCtrl.ReplaceKey(oldKey, newKey); }
  bool IsCurrentMenuKey(const CMenuKey* key) const { return menuCtrl.KeyInCurrents(key); }
  // Owned by the bar, hidden until put into a slot.
  CMenuKey* AddTextMenuKey(UINT commandId, const CString& text);
  CMenuKey* AddStandardMenuKey(UINT commandId, UINT textBitmapId);
  CMenuCtrl& GetMenuCtrl() { return menuCtrl; }
  BrantelLayouter& GetLayouter() { return layouter; }

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

private:
  BOOL PressSlot(size_t slot);

  CMenuCtrl menuCtrl;
  UINT_PTR captionTimer_ = 0;
};
