// A soft key with a text over the standard key pictures.
#pragma once

#include "devui/BitmapMenuKey.h"

class CTextMenuKey : public CBitmapMenuKey {
  DECLARE_DYNAMIC(CTextMenuKey)
public:
  CTextMenuKey(UINT commandId, const CString& text);
  ~CTextMenuKey() override;
  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
  const CString& GetText() const { return text_; }

private:
  CString text_;
  CFont fontForText;
};
