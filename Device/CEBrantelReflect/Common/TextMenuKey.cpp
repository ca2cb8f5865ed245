/*
 * Draws a soft key as a picture with a line of text on top. The base class paints the background,
 * then DrawItem writes the text in a font that the constructor creates and the destructor deletes.
 */
#include "devui/TextMenuKey.h"

#include "devui/DcStateGuard.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/ToolkitResources.h"

namespace {
constexpr const char* kAssertSource = "TextMenuKey";
}

IMPLEMENT_DYNAMIC(CTextMenuKey, CBitmapMenuKey)

CTextMenuKey::CTextMenuKey(UINT commandId, const CString& text)
    : CBitmapMenuKey(commandId, IDB_MENU_KEY, IDB_MENU_KEY_FOCUSED, IDB_MENU_KEY_DISABLED), text_(text)
{
  CreateCommonFont(fontForText, 12, 500);
}

CTextMenuKey::~CTextMenuKey() { fontForText.DeleteObject(); }

void CTextMenuKey::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
  CBitmapMenuKey::DrawItem(lpDIS);
  if (text_.IsEmpty())
    return;
  CDC* dc = CDC::FromHandle(lpDIS->hDC);
  DcStateGuard guard(*dc);
  FATAL_ASSERT(fontForText.m_hObject);
  dc->SelectObject(&fontForText);
  CRect measured(lpDIS->rcItem);
  // DT_CALCRECT only measures and draws nothing. The height centres the text: 14 in a 24 high key
  // moves it down 5.
  dc->DrawText(text_, &measured, DT_CALCRECT);
  CRect item(lpDIS->rcItem);
  CRect textRect = item;
  textRect.OffsetRect(5, (item.Height() - measured.Height()) / 2);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  dc->DrawText(text_, &textRect, 0);
}
