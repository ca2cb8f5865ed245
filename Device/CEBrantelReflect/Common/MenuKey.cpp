#include "devui/MenuKey.h"

#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "MenuKey";
}

IMPLEMENT_DYNAMIC(CMenuKey, CButton)

CMenuKey::~CMenuKey() { overlayBitmap.DeleteObject(); }

void CMenuKey::SetOverlayBitmap(UINT bitmapId)
{
  if (bitmapId == overlayBitmapId_)
    return;
  FATAL_ASSERT(bitmapId);
  overlayBitmapId_ = bitmapId;
  overlayBitmap.DeleteObject();
  // clang-format off
  FATAL_ASSERT(overlayBitmap.LoadBitmap( bitmapId ) && "Can't load overlay bitmap");
  // clang-format on
}

void CMenuKey::SetHighlighted(BOOL highlighted)
{
  highlighted_ = highlighted;
  OnHighlightChanged(highlighted);
  if (m_hWnd != nullptr)
    Invalidate(FALSE);
}

BOOL CMenuKey::PreTranslateMessage(MSG* pMsg)
{
  const BOOL result = CWnd::PreTranslateMessage(pMsg);
  if (pMsg->message == WM_LBUTTONUP) {
    // Before the button sees the stylus-up: the press goes to the bar, and
    // with the focus gone the button's own click does not follow.
    CWnd* bar = GetParent();
    if (bar != nullptr) {
      bar->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), 0);
      bar->SetFocus();
    }
  }
  return result;
}
