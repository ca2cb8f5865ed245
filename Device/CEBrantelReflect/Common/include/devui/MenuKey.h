// A soft key of the bar along the bottom of the menu dialogs: an owner-drawn
// button that carries the command id its press sends to the dialog.
#pragma once

#include <afxwin.h>

class CMenuKey : public CButton {
  DECLARE_DYNAMIC(CMenuKey)
public:
  ~CMenuKey() override;

  UINT GetCommandId() const { return commandId_; }
  // Loads the slot's overlay picture (not repainted).
  void SetOverlayBitmap(UINT bitmapId);
  UINT GetOverlayBitmapId() const { return overlayBitmapId_; }
  // The focused picture even without the focus.
  void SetHighlighted(BOOL highlighted);
  BOOL IsHighlighted() const { return highlighted_; }
  virtual void OnHighlightChanged(BOOL) {}

  // A tap is one press, sent when the stylus is lifted.
  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  explicit CMenuKey(UINT commandId) : commandId_(commandId) {}

  CBitmap overlayBitmap;

private:
  UINT commandId_;
  UINT overlayBitmapId_ = 0;
  BOOL highlighted_ = FALSE;
};
