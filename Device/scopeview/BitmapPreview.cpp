/*
 * Draws a picture, a centred text or plain white into a memory bitmap and copies the result
 * straight to the window. Clear, ShowImage and ShowMessage call EnsureMemory before they draw, so
 * the bitmap is made on first use. OnPaint copies the same bitmap again, so what was drawn last
 * comes back after the window was covered.
 */
#include "BitmapPreview.h"

#include "ScopeviewResources.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "win/gdi.h"
#include "win/imaging.h"

namespace {
constexpr const char* kAssertSource = "BitmapPreview";
}

BEGIN_MESSAGE_MAP(CBitmapPreview, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

// Used as a child control bound by data exchange, so it gets no dialog
// initialisation: the font is made here.
CBitmapPreview::CBitmapPreview() : CDialog(IDD_BITMAP_PREVIEW, nullptr) { CreateCommonFont(font_, 22, 400); }

BOOL CBitmapPreview::OnInitDialog() { return CDialog::OnInitDialog(); }

// A bitmap that covers the client area in both directions is kept; one of 200 by 150 is remade for
// a client of 240 by 150.
void CBitmapPreview::EnsureMemory(CDC& window, const CRect& client)
{
  if (memory_.GetSafeHdc() && (client.Width() > memorySize_.cx || client.Height() > memorySize_.cy)) {
    // A bitmap cannot be deleted while it is selected into a device context, so the original one
    // goes back first.
    memory_.SelectObject(oldBitmap_);
    memory_.DeleteDC();
    memoryBitmap_.DeleteObject();
  }
  if (!memory_.GetSafeHdc()) {
    memory_.CreateCompatibleDC(&window);
    memoryBitmap_.CreateCompatibleBitmap(&window, client.Width(), client.Height());
    oldBitmap_ = memory_.SelectObject(&memoryBitmap_);
    memorySize_ = CSize(client.Width(), client.Height());
  }
}

void CBitmapPreview::Clear()
{
  CDC* dc = GetDC();
  if (!dc)
    return;
  CRect client;
  GetClientRect(&client);
  EnsureMemory(*dc, client);
  memory_.FillRect(client, CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH))));
  dc->BitBlt(0, 0, client.Width(), client.Height(), &memory_, 0, 0, SRCCOPY);
  ReleaseDC(dc);
}

void CBitmapPreview::ShowImage(IImage* image)
{
  CDC* dc = GetDC();
  if (!dc || !image)
    return;
  CRect client;
  GetClientRect(&client);
  // A client of 240 by 150 gives a width of 199 and a left edge of 20, which centres the picture.
  const LONG width = static_cast<LONG>(client.Height() * 1.33);
  CRect target((client.Width() - width) / 2, 0, 0, client.Height());
  target.right = target.left + width;
  IImage* thumbnail = nullptr;
  if (SUCCEEDED(image->GetThumbnail(static_cast<UINT>(width), static_cast<UINT>(client.Height()), &thumbnail))) {
    EnsureMemory(*dc, client);
    memory_.FillRect(client, CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH))));
    thumbnail->Draw(memory_.GetSafeHdc(), target, nullptr);
    dc->BitBlt(0, 0, client.Width(), client.Height(), &memory_, 0, 0, SRCCOPY);
    thumbnail->Release();
  }
  ReleaseDC(dc);
}

void CBitmapPreview::ShowMessage(const CString& text)
{
  CDC* dc = GetDC();
  FATAL_ASSERT_TEXT(dc, "dc");
  CRect client;
  GetClientRect(&client);
  EnsureMemory(*dc, client);
  CFont* old = memory_.SelectObject(&font_);
  // DT_CALCRECT measures without drawing, so the font must already be selected. The size then
  // centres the text: 100 wide in a client of 240 starts at 70.
  CRect measured(0, 0, 0, 0);
  FATAL_ASSERT_TEXT(memory_.DrawText(text, measured, DT_CALCRECT), "dc->DrawText( message, textRect, DT_CALCRECT )");
  CRect target(0, 0, measured.Width(), measured.Height());
  target.OffsetRect((client.Width() - measured.Width()) / 2, (client.Height() - measured.Height()) / 2);
  memory_.FillSolidRect(client, RGB(255, 255, 255));
  memory_.SetBkMode(TRANSPARENT);
  memory_.SetTextColor(RGB(0, 0, 0));
  FATAL_ASSERT_TEXT(memory_.DrawText(text, target, 0), "dc->DrawText( message, targetRect, 0 )");
  memory_.SelectObject(old);
  dc->BitBlt(0, 0, client.Width(), client.Height(), &memory_, 0, 0, SRCCOPY);
  ReleaseDC(dc);
}

void CBitmapPreview::OnPaint()
{
  // Constructed before the early return because it validates the window; otherwise WM_PAINT would
  // keep coming.
  CPaintDC dc(this);
  if (!memory_.GetSafeHdc())
    return;
  CRect client;
  GetClientRect(&client);
  dc.BitBlt(0, 0, client.Width(), client.Height(), &memory_, 0, 0, SRCCOPY);
}
